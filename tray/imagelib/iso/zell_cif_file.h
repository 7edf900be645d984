#pragma once
// ZellCIFFile: the general single-track reader (2048, 2336, 2352, 2448 bytes
// per sector and any header): the stride is the distance between the first
// two volume descriptors, both within the first 4 MiB. Also the reader of
// last resort of the classifying opener. Closing a written image pads it to a
// whole number of strides.
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/iso/sector_mapping.h"

namespace corv {

class ZellCIFFile : public ZellFile {
 public:
  ZellCIFFile() = default;
  ~ZellCIFFile() override;

  bool Open(const char* path, const char* mode) override;
  std::size_t Read(void* buffer, std::size_t count) override;
  // Writes through the descriptor mapping. On a file made by Create (no
  // descriptors known yet) the stream is written as it is.
  std::size_t Write(const void* buffer, std::size_t count) override;
  int Seek(int64_t offset, int origin) override;
  int64_t Tell() override;
  void Close() override;
  ImageKind Kind() const override { return ImageKind::kCIF; }

  const SectorMapping& Mapping() const { return map_; }

 private:
  SectorMapping map_;
  int64_t position_ = 0;
  bool written_ = false;
};

}  // namespace corv
