#pragma once
// ZellCCDImageFile: a CCD description with its IMG data file, read as the
// 2048-byte sector stream. Open reads the CCD into a disc layout (data path
// the IMG, description path the CCD) and adopts it; everything else is
// ZellImageFile's.
#include "tray/imagelib/layout/zell_image_file.h"

namespace corv {

class ZellCCDImageFile : public ZellImageFile {
 public:
  ZellCCDImageFile();
  ~ZellCCDImageFile() override;

  // `mode` is ignored: both files are read "rb". False, with nothing kept,
  // when the description or its data file is unusable or the layout refused.
  bool Open(const char* path, const char* mode) override;
  ImageKind Kind() const override { return ImageKind::kCCD; }
};

}  // namespace corv
