// An NRG image: the footer and chunk chain, the track-table builder and the
// NRG image object.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/image_file_walk.h"
#include "fuzz/support/scratch_folder.h"
#include "tray/imagelib/nrg/build_nrg_track_table.h"
#include "tray/imagelib/nrg/nrg_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = corv::fuzz::scratch_file("disc.nrg");
  if (!corv::fuzz::write_whole_file(path, data, size)) return 0;
  (void)corv::ReadNrgDescription(path.c_str(), corv::EntryForm::kDiscLayout);
  corv::fuzz::walk_image_file(path, corv::BuildNrgTrackTable);
  return 0;
}
