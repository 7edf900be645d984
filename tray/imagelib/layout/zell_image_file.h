#pragma once
// ZellImageFile: an image described by a disc layout. AttachLayout rebuilds
// the CUE track list from the layout's track entries, puts a ZellRAWImage over
// the layout in place of the byte source, and then chooses the session exactly
// as ZellCUEFile::Open does; the 2048-byte stream is ZellCUEFile's.
//
// The readers of description files (NRG, MDS, CCD, multi-track UIF) derive
// from it: their Open builds a DISC_LAYOUT and calls AttachLayout.
#include <cstdint>
#include <vector>

#include "tray/imagelib/cue/zell_cue_file.h"
#include "tray/imagelib/layout/disc_layout.h"

namespace corv {

class ZellImageFile : public ZellCUEFile {
 public:
  ZellImageFile();
  ~ZellImageFile() override;

  // The layout image has no file format of its own: closes and fails.
  // Derived readers replace it.
  bool Open(const char* path, const char* mode) override;
  void Close() override;
  ImageKind Kind() const override { return ImageKind::kLayoutImage; }

  // Adopts `layout` (a copy is kept); true when it was accepted and the
  // session chosen. Failure leaves the image closed.
  virtual bool AttachLayout(const DISC_LAYOUT* layout);
  // Copies the adopted layout into `buffer`, whose first u32 (little-endian)
  // gives its capacity in bytes. False when there is none or it does not fit.
  virtual bool CopyLayout(uint8_t* buffer) const;
  // The adopted layout's total length [bytes]; 0 when none.
  virtual uint32_t LayoutSize() const;

 private:
  std::vector<uint8_t> layout_;  // the adopted layout as it was given
};

}  // namespace corv
