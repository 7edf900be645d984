/*
 * Opens an NRG image by reading its description in layout form. The resulting disc layout, with
 * the NRG file as both paths, goes to the base class.
 */
#include "tray/imagelib/nrg/zell_nrg_image_file.h"

#include "tray/imagelib/nrg/description_entries.h"
#include "tray/imagelib/nrg/nrg_description.h"

namespace corv {

ZellNRGImageFile::ZellNRGImageFile() = default;
ZellNRGImageFile::~ZellNRGImageFile() = default;

bool ZellNRGImageFile::Open(const char* path, const char* /*mode*/) {
  // Runs first, so a failed open leaves no earlier image attached.
  Close();
  const auto entries = ReadNrgDescription(path, EntryForm::kDiscLayout);
  if (!entries) return false;
  const DISC_LAYOUT layout = BuildDiscLayout(path, path, *entries);
  return AttachLayout(&layout);
}

}  // namespace corv
