#pragma once
// ZellDAAFile: a DAA image (the first 16 bytes hold "DAA" or "DAA VOL"),
// possibly split into several volume files. Its byte source is a
// ZellDAARawFile, so the plain Read, Seek, Tell and Close of ZellFile serve
// the decoded image. Write gives 0.
#include <string>

#include "tray/imagelib/file/zell_file.h"

namespace corv {

class ZellDAAFile : public ZellFile {
 public:
  bool Open(const char* path, const char* mode) override;
  std::size_t Write(const void*, std::size_t) override { return 0; }
  ImageKind Kind() const override { return ImageKind::kDAA; }
  const char* FailureText() const override { return failure_.empty() ? nullptr : failure_.c_str(); }

 private:
  std::string failure_;
};

}  // namespace corv
