// An MDS description with its MDF beside it: the description reader, the
// track-table builder and the MDS image object.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/image_file_walk.h"
#include "fuzz/support/scratch_folder.h"
#include "tray/imagelib/mds/build_mds_track_table.h"
#include "tray/imagelib/mds/mds_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = corv::fuzz::scratch_file("disc.mds");
  corv::fuzz::ensure_data_file(corv::fuzz::scratch_file("disc.mdf"), 64);
  if (!corv::fuzz::write_whole_file(path, data, size)) return 0;
  (void)corv::ReadMdsDescription(path.c_str(), corv::EntryForm::kDiscLayout);
  corv::fuzz::walk_image_file(path, corv::BuildMdsTrackTable);
  return 0;
}
