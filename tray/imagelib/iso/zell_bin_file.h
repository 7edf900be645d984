#pragma once
// ZellBINFile: a single-track image of 2352-byte raw sectors; the first volume
// descriptor may lie anywhere in the file. Create starts a raw Mode 2 Form 1
// image; closing a written image pads it to whole sectors and, for Mode 1 or
// Mode 2 Form 1 user-data positions, rebuilds every sector's ECMA-130 frame
// (sync, header from 00:02:00, subheader, EDC, P/Q parity) around its user data.
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/iso/sector_mapping.h"

namespace corv {

inline constexpr uint32_t kBinStride = 2352;

class ZellBINFile : public ZellFile {
 public:
  ZellBINFile() = default;
  ~ZellBINFile() override;

  bool Open(const char* path, const char* mode) override;
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  int Seek(int64_t offset, int origin) override;
  int64_t Tell() override;
  // Finishes a written image (padding, frames), then releases the file.
  void Close() override;
  bool Create(const char* path) override;
  ImageKind Kind() const override { return ImageKind::kBIN; }

  const SectorMapping& Mapping() const { return map_; }

 private:
  void FinishWrittenImage();

  SectorMapping map_;
  int64_t position_ = 0;
  bool written_ = false;
};

}  // namespace corv
