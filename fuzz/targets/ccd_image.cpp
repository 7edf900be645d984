// A CCD description with its IMG and SUB beside it: the description reader,
// the track-table builder and the CCD image object.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/image_file_walk.h"
#include "fuzz/support/scratch_folder.h"
#include "tray/imagelib/ccd/build_ccd_track_table.h"
#include "tray/imagelib/ccd/ccd_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = corv::fuzz::scratch_file("disc.ccd");
  corv::fuzz::ensure_data_file(corv::fuzz::scratch_file("disc.img"), 64);
  corv::fuzz::ensure_data_file(corv::fuzz::scratch_file("disc.sub"), 3);
  if (!corv::fuzz::write_whole_file(path, data, size)) return 0;
  (void)corv::ReadCcdDescription(path.c_str(), corv::EntryForm::kDiscLayout);
  corv::fuzz::walk_image_file(path, corv::BuildCcdTrackTable);
  return 0;
}
