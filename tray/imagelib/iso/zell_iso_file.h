#pragma once
// ZellISOFile: an ISO 9660 / UDF image of 2048-byte sectors, with or without a
// leading header of any length. The first volume descriptor must lie in the
// first 1 MiB. Create starts a plain image: a 32768-byte zero prelude, then
// the stream written straight through.
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/iso/sector_mapping.h"

namespace corv {

class ZellISOFile : public ZellFile {
 public:
  ZellISOFile() = default;
  ~ZellISOFile() override;

  bool Open(const char* path, const char* mode) override;
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  int Seek(int64_t offset, int origin) override;
  int64_t Tell() override;
  void Close() override;
  bool Create(const char* path) override;
  ImageKind Kind() const override { return ImageKind::kISO; }

  const SectorMapping& Mapping() const { return map_; }

 private:
  SectorMapping map_;
  int64_t position_ = 0;
};

}  // namespace corv
