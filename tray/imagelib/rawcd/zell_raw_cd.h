#pragma once
// ZellRAWCD: a drive's disc as one stream of 2352-byte raw sectors from
// logical block 0 (size = capacity x 2352 bytes). Whole sectors are read in
// groups of at most maximum transfer / 2352 sectors through a ZellRAWCDCache;
// partial first and last sectors go through a one-sector buffer. A group the
// drive cannot deliver reads as zeros: a drive's read error never shortens a
// read (the image maker finds bad sectors through its own reads).
#include <cstddef>
#include <cstdint>

#include "tray/imagelib/file/zell_raw_file.h"
#include "tray/imagelib/rawcd/raw_cd_drive.h"
#include "tray/imagelib/rawcd/zell_raw_cd_cache.h"

namespace corv {

class ZellRAWCD : public ZellRAWFile {
 public:
  ZellRAWCD();
  ~ZellRAWCD() override;

  // A drive stream is made by AttachDrive, never opened on a path.
  bool Open(const char* path, const char* mode) override;
  void Close() override;
  int Seek(int64_t offset, int origin) override;  // clamps to [0, size]
  std::size_t Read(void* buffer, std::size_t element_size, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t element_size, std::size_t count) override;  // 0
  int64_t Tell() override;
  bool IsOpen() const override;

  // Takes the capacity (0 when READ CAPACITY fails), probes whether raw
  // reading is possible (Multi-Read or CD Read feature) and keeps the
  // maximum transfer [bytes]. `drive` is not owned and must outlive this.
  virtual bool AttachDrive(RawCdDrive* drive, uint32_t maximum_transfer);

  // The fill callback: `count` sectors from `lba` as raw Mode 1 sectors when
  // READ CD is not possible (READ (10) wrapped; unreadable sectors are zero
  // user data). True when the whole run was delivered.
  bool FillFromDrive(uint32_t lba, uint32_t count, uint8_t* out);

  uint64_t Size() const { return size_; }
  bool RawReading() const { return raw_reading_; }
  const ZellRAWCDCache& Cache() const { return cache_; }

 private:
  // Reads `count` sectors from `lba` into `out` (cache first); zeros on failure.
  void ReadGroup(uint32_t lba, uint32_t count, uint8_t* out);

  RawCdDrive* drive_ = nullptr;
  int64_t position_ = 0;  // [bytes]
  uint64_t size_ = 0;     // [bytes]
  bool raw_reading_ = false;
  uint32_t maximum_transfer_ = 0;  // [bytes]
  ZellRAWCDCache cache_;
};

}  // namespace corv
