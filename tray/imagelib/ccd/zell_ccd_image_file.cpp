/*
 * Opens a CCD image by reading its description in disc-layout form, building a layout over the IMG
 * and CCD paths, and attaching it after Close drops any earlier state.
 */
#include "tray/imagelib/ccd/zell_ccd_image_file.h"

#include "tray/imagelib/ccd/ccd_description.h"

namespace corv {

ZellCCDImageFile::ZellCCDImageFile() = default;
ZellCCDImageFile::~ZellCCDImageFile() = default;

bool ZellCCDImageFile::Open(const char* path, const char* /*mode*/) {
  Close();
  const auto disc = ReadCcdDescription(path, EntryForm::kDiscLayout);
  if (!disc) return false;
  const DISC_LAYOUT layout = BuildDiscLayout(disc->data_path, path, disc->entries);
  return AttachLayout(&layout);
}

}  // namespace corv
