#pragma once
// ZellNRGImageFile: an NRG image read as the 2048-byte sector stream. Open
// reads the chunk chain into a disc layout (both paths the NRG file) and
// adopts it; everything else is ZellImageFile's.
#include "tray/imagelib/layout/zell_image_file.h"

namespace corv {

class ZellNRGImageFile : public ZellImageFile {
 public:
  ZellNRGImageFile();
  ~ZellNRGImageFile() override;

  // `mode` is ignored: the image is read "rb". False, with nothing kept, when
  // the image is unusable or its layout is refused.
  bool Open(const char* path, const char* mode) override;
  ImageKind Kind() const override { return ImageKind::kNRG; }
};

}  // namespace corv
