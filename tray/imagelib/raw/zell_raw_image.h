#pragma once
// ZellRAWImage: a whole disc as one stream of 2352-byte raw sectors, LBA 0 to
// the lead-out, built from a disc layout and its data file (or the layout's
// source object). Whatever the data file does not store (sync, header,
// subheader, EDC/ECC, pregap sectors) is synthesised. Stream reads go through
// a read-ahead of at least 16 sectors into an 8-block cache; sectors that
// cannot be read (outside every track, or a read error of the source) read as
// zeros without shortening the read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tray/imagelib/file/zell_raw_file.h"
#include "tray/imagelib/layout/disc_layout.h"
#include "tray/imagelib/raw/zell_cache_array.h"

namespace corv {

inline constexpr uint32_t kRawSectorSize = 2352;

// Results of AttachLayout.
enum RawImageAttachCode : int {
  kAttachOk = 0,
  kAttachNoLayout = 1,       // no layout, or its header or paths lie outside its bytes
  kAttachNoSource = 2,       // no memory, or no source object for a layout without paths
  kAttachBadOrder = 3,       // sessions or ADR-1 track numbers decrease
  kAttachEntryOutside = 4,   // an entry extends past the layout's length
  kAttachNoTrack = 5,        // no session or no track after the walk
  kAttachCannotOpen = 6,     // the data file cannot be opened
};

// Results of ReadSectors.
enum RawReadCode : int {
  kReadOk = 0,
  kReadNoTrack = 3,          // no track (or pregap) holds the LBA
  kReadWrongType = 4,        // audio asked, data found, or the reverse
  kReadSourceError = 5,      // read error of the source, or an unusable mode
  kReadBufferTooSmall = 6,   // the buffer ends before the next sector
};

// ReadSectors flags, as byte 9 of READ CD.
inline constexpr uint8_t kPartSync = 0x80;
inline constexpr uint8_t kPartHeader = 0x20;
inline constexpr uint8_t kPartSubheader = 0x40;
inline constexpr uint8_t kPartUserData = 0x10;
inline constexpr uint8_t kPartEdcEcc = 0x08;
inline constexpr uint8_t kPartsAll = 0xF8;
// Expected sector types: 0 any, 1 audio, any other value a data type.
inline constexpr int kExpectAny = 0;
inline constexpr int kExpectAudio = 1;

class ZellRAWImage : public ZellRAWFile {
 public:
  ZellRAWImage();
  ~ZellRAWImage() override;

  // A raw image is made by AttachLayout, never opened on a path.
  bool Open(const char* path, const char* mode) override;
  void Close() override;
  int Seek(int64_t offset, int origin) override;  // clamps to [0, size]
  std::size_t Read(void* buffer, std::size_t element_size, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t element_size, std::size_t count) override;  // 0
  int64_t Tell() override;
  bool IsOpen() const override;

  // Adopts a copy of the layout; returns a RawImageAttachCode. Any failure
  // leaves the image closed.
  virtual int AttachLayout(const DISC_LAYOUT* layout);
  // Reads `count` sectors from `lba` with the parts named by `flags` into
  // `buffer` (`buffer_size` bytes); returns a RawReadCode.
  virtual int ReadSectors(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t buffer_size,
                          uint8_t flags, int expected_type);

  uint64_t Size() const { return size_; }
  bool LargeDisc() const { return large_disc_; }
  uint32_t LeadOut() const { return lead_out_; }          // [frames]
  uint32_t TrackOneStart() const { return track1_start_; }  // [frames]
  uint32_t LastTrack() const { return last_track_; }
  uint32_t LastSession() const { return last_session_; }
  // The adopted layout's bytes (start frames recomputed); empty when closed.
  const std::vector<uint8_t>& LayoutBytes() const { return layout_; }
  const ZellCacheArray& Cache() const { return cache_; }

 private:
  struct Track;  // a decoded track entry with its LBA range
  const Track* FindTrack(uint32_t lba, bool* in_pregap) const;
  // Reads `count` sectors of one track from `lba` (none in its pregap) into
  // `out` (`room` bytes); adds the bytes delivered to *produced.
  int ReadTrackRun(const Track& track, uint64_t lba, uint32_t count, uint8_t* out, std::size_t room,
                   uint8_t flags, std::size_t* produced);
  int ReadDataRun(const Track& track, uint64_t lba, uint32_t count, uint8_t* out, std::size_t room,
                  uint8_t flags, std::size_t* produced);
  // Stream bytes [pos, pos + n) of sectors first..last, sector by sector;
  // a sector that cannot be read delivers zeros.
  void ReadSectorsOrZeros(uint64_t first, uint64_t last, uint64_t pos, uint8_t* out, std::size_t n);
  // Reads up to n bytes at `offset` of the byte source; returns the bytes read.
  std::size_t SourceRead(uint64_t offset, uint8_t* out, std::size_t n);

  std::vector<uint8_t> layout_;
  std::vector<Track> tracks_;
  int64_t position_ = 0;  // [bytes]
  uint64_t size_ = 0;     // [bytes] = (lead-out - track-1 start) x 2352
  uint32_t last_track_ = 0;
  uint32_t last_session_ = 0;
  uint32_t lead_out_ = 0;
  uint32_t track1_start_ = 0;
  bool large_disc_ = false;
  bool attached_ = false;
  std::unique_ptr<ZellRAWFile> owned_source_;
  ZellRAWFile* source_ = nullptr;  // owned_source_ or the layout's source object
  ZellCacheArray cache_;
  std::vector<uint8_t> scratch_;
};

}  // namespace corv
