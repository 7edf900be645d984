#pragma once
// ZellUDIFFile: a UDIF disk image ("koly" trailer) read as the plain byte
// stream of the disk it holds (its 512-byte sectors one after another), so
// that an ISO 9660 or HFS volume inside reads as if it were a plain file.
// The decoding is shared with the daemon (shared/udif). Write and Create are
// those of plain ZellFile: they write the file's own bytes.
#include <memory>
#include <string>

#include "shared/udif/udif_image.h"
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/uif/zell_raw_byte_source.h"

namespace corv {

class ZellUDIFFile : public ZellFile {
 public:
  ZellUDIFFile() = default;
  ~ZellUDIFFile() override;

  bool Open(const char* path, const char* mode) override;
  // Short when a sector belongs to no block or a block cannot be read or
  // decoded (FailureText then says why).
  std::size_t Read(void* buffer, std::size_t count) override;
  // Origin 0 absolute, 1 from the position, 2 from the stream size; clamped
  // to [0, stream size]; other origins change nothing and give 1.
  int Seek(int64_t offset, int origin) override;
  int64_t Tell() override { return position_; }
  void Close() override;
  ImageKind Kind() const override { return ImageKind::kUDIF; }
  const char* FailureText() const override;

  // Bytes of the disk image.
  uint64_t StreamSize() const { return image_.Size(); }
  const UdifImage& Image() const { return image_; }

 private:
  std::unique_ptr<ZellRawByteSource> bytes_;
  UdifImage image_;
  int64_t position_ = 0;
  UdifStatus last_status_ = UdifStatus::kOk;
  std::string failure_;
};

}  // namespace corv
