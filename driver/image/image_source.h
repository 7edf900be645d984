#pragma once
// ImageSource: the driver's per-drive image object. It hides the format of the
// image file behind one set of operations; the kinds form a single-inheritance
// chain (a C++ class hierarchy here):
//
//   0 base                     ImageSource
//   1 single-track 2048-byte   : 0   (parent of 3 and 4)
//   2 track-table              : 0   (created from a TRACK_TABLE)
//   3 sector-layout-detecting  : 1   (every non-UIF image mounted by path)
//   4 single-track UIF         : 1
//   5 track-table UIF          : 2
//
// Results are small unsigned codes, 0 = success.
//
// Thread safety: add_ref/release are atomic. Nothing else is locked: the core
// calls open, close, set_uif_password and the information operations under the
// drive's lock and executes SCSI requests one at a time, so read_sectors and
// read_bytes of one source never run concurrently. The reference taken around
// read_sectors keeps the source alive while the drive's lock is not held.
#include <atomic>
#include <cstdint>
#include <string>

#include "shared/records/mount_request.h"

namespace ondrel {

class KernelFile;

enum class ImageKind : uint32_t {
  kBase = 0,
  kSingleTrack = 1,
  kTrackTable = 2,
  kLayoutDetecting = 3,
  kUifSingleTrack = 4,
  kUifTrackTable = 5,
};

// Codes of read_sectors.
namespace read_code {
inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kNotOpen = 1;
inline constexpr uint32_t kUnsupportedType = 2;  // expected sector type (single-track)
inline constexpr uint32_t kRange = 3;            // LBA out of range (sense 0B/11/11 at the executor)
inline constexpr uint32_t kMismatch = 4;         // type mismatch (table) or short user-data read (single-track)
inline constexpr uint32_t kShortRead = 5;
inline constexpr uint32_t kNoMemory = 6;
inline constexpr uint32_t kNotStored = 7;        // a requested part is not in the image (table)
}  // namespace read_code

class ImageSource {
 public:
  virtual ~ImageSource();
  ImageSource(const ImageSource&) = delete;
  ImageSource& operator=(const ImageSource&) = delete;

  ImageKind kind() const { return kind_; }
  // The path that was opened; empty while closed.
  const std::string& path() const { return path_; }
  // Bytes read_bytes can deliver (see the kinds); 0 while closed.
  int64_t size() const { return size_; }
  // True when the image holds more than 359999 sectors: the drive reports DVD media.
  bool large_image() const { return large_image_; }

  // If open, close. Called exactly once, by the last release.
  virtual void shutdown();
  // Opens the image at `path`. Any failure leaves the source closed.
  virtual uint32_t open(const char* path);
  virtual void close();
  virtual bool is_open() const;

  // Reads user data of the logical byte space. Returns 0 also for a short read;
  // *bytes tells how much arrived. 1 = not open or the seek failed.
  virtual uint32_t read_bytes(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes);

  // READ CD family: `expected_type` is bits 2..4 of READ CD byte 1, `flags` its
  // byte 9 (READ (10)/(12) pass 0x10). Codes in read_code.
  virtual uint32_t read_sectors(uint32_t expected_type, uint8_t flags, uint32_t lba, uint32_t count,
                                uint8_t* buffer, uint32_t buffer_length, uint32_t* sectors_done,
                                uint32_t* bytes);
  // READ TOC/PMA/ATIP answer; *out_length = bytes placed (truncated to `length`).
  virtual uint32_t read_toc(bool msf, uint8_t start, uint8_t format, uint8_t* buffer, uint32_t length,
                            uint32_t* out_length);
  // READ CAPACITY data: last LBA and block length, big-endian. 1 when length < 8 or not open.
  virtual uint32_t read_capacity(uint8_t* buffer, uint32_t length);
  virtual uint32_t read_disc_info(uint8_t* buffer, uint32_t length, uint32_t* out_length);
  virtual uint32_t read_track_info(uint8_t address_type, uint32_t address, uint8_t* buffer, uint32_t length,
                                   uint32_t* out_length);
  // Track-table kinds (2, 5): adopt a private copy of a checked table. Other kinds return 1.
  virtual uint32_t open_table(const corv::TrackTableView& table);
  // UIF kinds (4, 5), before open. Others ignore it. Always 0.
  virtual uint32_t set_uif_password(const char* password);

  // Reference counting: starts at 1. The caller whose release reaches zero runs
  // shutdown and frees the object.
  void add_ref();
  void release();
  int32_t ref_count() const { return refs_.load(); }

 protected:
  explicit ImageSource(ImageKind kind) : kind_(kind) {}

  ImageKind kind_;
  KernelFile* file_ = nullptr;
  std::string path_;
  int64_t size_ = 0;
  bool large_image_ = false;

 private:
  std::atomic<int32_t> refs_{1};
};

// Chooses the kind for `path` (UIF trailer of type 8 -> kind 4, type 9 -> kind
// 5, a DMG or DAA container -> kind 1 decoding it, anything else -> kind 3)
// and creates the source closed. Null only when
// memory runs out.
ImageSource* image_source_create(const char* path);
// Creates a kind 2 source and adopts `table`; null when adoption fails.
ImageSource* image_source_create_from_table(const corv::TrackTableView& table);
// For kind 2, the image path stored in its table ("" when not open); the path
// field for every other kind.
std::string image_source_path(const ImageSource* source);

inline void add_ref(ImageSource* s) { s->add_ref(); }
inline void release(ImageSource* s) { s->release(); }

}  // namespace ondrel
