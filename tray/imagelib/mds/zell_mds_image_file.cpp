/*
 * Opens an MDS image by reading its description into a disc layout and adopting it.
 */
#include "tray/imagelib/mds/zell_mds_image_file.h"

#include "tray/imagelib/mds/mds_description.h"

namespace corv {

ZellMDSImageFile::ZellMDSImageFile() = default;
ZellMDSImageFile::~ZellMDSImageFile() = default;

bool ZellMDSImageFile::Open(const char* path, const char* /*mode*/) {
  Close();
  const auto disc = ReadMdsDescription(path, EntryForm::kDiscLayout);
  if (!disc) return false;
  // The layout is a local; AttachLayout keeps its own copy, so it may go out of scope afterwards.
  const DISC_LAYOUT layout = BuildDiscLayout(disc->data_path, path, disc->entries);
  return AttachLayout(&layout);
}

}  // namespace corv
