#pragma once
// ZellMDSImageFile: an MDS description with its MDF data file, read as the
// 2048-byte sector stream. Open reads the MDS into a disc layout (data path
// the MDF, description path the MDS) and adopts it; everything else is
// ZellImageFile's.
#include "tray/imagelib/layout/zell_image_file.h"

namespace corv {

class ZellMDSImageFile : public ZellImageFile {
 public:
  ZellMDSImageFile();
  ~ZellMDSImageFile() override;

  // `mode` is ignored: both files are read "rb". False, with nothing kept,
  // when the description or its data file is unusable or the layout refused.
  bool Open(const char* path, const char* mode) override;
  ImageKind Kind() const override { return ImageKind::kMDS; }
};

}  // namespace corv
