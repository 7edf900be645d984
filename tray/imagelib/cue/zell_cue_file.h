#pragma once
// ZellCUEFile: a CUE sheet with one data file of 2352-byte sectors, presented
// as the 2048-byte sector stream. A sheet with one FILE per track reads its
// files joined end to end, each file's times moved on by the sectors before
// it (cue_file_layout.h), and is from then on the same one-file disc. Its sector view and session overlay serve
// every class derived from it (the multi-track readers), which supply the
// track list and a byte source of 2352-byte sectors themselves.
//
// Stream: sector n exists while n is below the byte source's sector count and
// at or after the first track's index frames. Sectors 16 .. 16 + overlay size
// - 1 come from the session overlay (the chosen session's volume descriptors);
// any other sector is the 2048 bytes at n x 2352 + header skip of its track
// (the last track whose index frames is at most n).
#include <cstdint>
#include <string>
#include <vector>

#include "tray/imagelib/cue/cue_track_entry.h"
#include "tray/imagelib/file/zell_file.h"

namespace corv {

struct CueSheet;

inline constexpr uint32_t kCueSectorStride = 2352;  // [bytes] per sector in the byte source
inline constexpr uint32_t kUserDataSize = 2048;     // [bytes] per stream sector

class ZellCUEFile : public ZellFile {
 public:
  ZellCUEFile();
  ~ZellCUEFile() override;

  // Parses the sheet, opens its data file ("rb"; `mode` is ignored), chooses
  // the session (asking the hook with code 1 when there are several) and
  // builds its overlay.
  bool Open(const char* path, const char* mode) override;
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;  // always 0
  int Seek(int64_t offset, int origin) override;
  int64_t Tell() override;
  void Close() override;
  bool Create(const char* path) override;  // always false
  ImageKind Kind() const override { return ImageKind::kCUE; }

  // Builds the overlay for `session` (the volume descriptors found at the
  // start of its first track). False when the session has no first track or
  // it is not a data track; the overlay is then empty.
  bool SelectSession(int32_t session);

  const std::vector<CUE_TRACK_ENTRY>& Tracks() const { return tracks_; }
  // The data file; the first one of a multi-file sheet.
  const std::string& DataPath() const { return data_path_; }
  // Number of 2352-byte sectors of the byte source.
  uint64_t SectorCount() const { return sector_count_; }
  // Number of 2048-byte sectors in the session overlay.
  std::size_t OverlaySectors() const { return overlay_.size() / kUserDataSize; }

 protected:
  // With tracks_ filled and the byte source attached: counts its sectors,
  // scans the data tracks for ISO 9660 volumes, chooses the session (hook code
  // 1) and selects it. False when the hook cancelled.
  bool FinishOpen();
  // Clears the tracks, the overlay and the position (not the byte source).
  void ResetStream();

  std::string data_path_;
  std::vector<CUE_TRACK_ENTRY> tracks_;
  std::vector<uint8_t> overlay_;  // whole 2048-byte sectors
  int64_t position_ = 0;          // [bytes] in the stream
  uint64_t sector_count_ = 0;     // 2352-byte sectors of the byte source

 private:
  // Open for a sheet whose tracks lie in several files.
  bool OpenFiles(const CueSheet& sheet);
  // Reads the 2048 user bytes of stream sector n into `out`; false at the end
  // of the stream or on a short read of the byte source.
  bool ReadStreamSector(uint64_t n, uint8_t* out);
  const CUE_TRACK_ENTRY* TrackOfSector(uint64_t n) const;
  bool ReadSourceSector(uint64_t sector, uint32_t skip, uint8_t* out);
  void ScanVolumes();
  int32_t DefaultSession() const;
  int64_t StreamEnd() const { return int64_t(sector_count_) * kUserDataSize; }
};

}  // namespace corv
