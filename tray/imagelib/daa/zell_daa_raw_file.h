#pragma once
// ZellDAARawFile: the decoded bytes of a DAA image as a byte stream. Owns
// the volume stream (ZellDAAGroupIO) and decodes its chunks through the
// shared DAA reader (shared/daa). Type 1 chunks need the qrvn_lib plugin;
// without it such images fail to open and images without them still open.
#include <memory>

#include "shared/daa/daa_image.h"
#include "tray/imagelib/daa/zell_daa_group_io.h"
#include "tray/imagelib/uif/zell_raw_byte_source.h"

namespace corv {

class ZellDAARawFile : public ZellRAWFile {
 public:
  // `owner` (may be null) is the image whose hook is asked for missing volumes.
  explicit ZellDAARawFile(ZellFile* owner = nullptr) : owner_(owner) {}
  ~ZellDAARawFile() override;

  bool Open(const char* path, const char* mode) override;
  void Close() override;
  // Origin 0 absolute, 1 relative, 2 the image size (offset not used);
  // clamped to [0, image size]; other origins change nothing.
  int Seek(int64_t offset, int origin) override;
  // All or nothing: the bytes asked for (cut at the image size) or 0.
  std::size_t Read(void* buffer, std::size_t element_size, std::size_t count) override;
  std::size_t Write(const void*, std::size_t, std::size_t) override { return 0; }
  int64_t Tell() override { return position_; }
  bool IsOpen() const override { return group_ != nullptr; }
  int PrintV(const char*, va_list) override { return 0; }

  // Why the last Open failed (kOk when it did not, or when the group did).
  DaaStatus Status() const { return status_; }
  // The group's error code after a failed Open (kDaaGroupNoError when the group opened).
  uint32_t GroupError() const { return group_error_; }
  const DaaImage& Image() const { return image_; }

 private:
  ZellFile* owner_;
  std::unique_ptr<ZellDAAGroupIO> group_;
  std::unique_ptr<ZellRawByteSource> stream_;
  DaaImage image_;
  int64_t position_ = 0;
  DaaStatus status_ = DaaStatus::kOk;
  uint32_t group_error_ = kDaaGroupNoError;
};

}  // namespace corv
