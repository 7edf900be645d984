// A CUE sheet: the sheet parser in both dialects, the track-table builder and
// the CUE image object. The sheet's data file names resolve beside it, where
// "disc.bin" exists.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/support/image_file_walk.h"
#include "fuzz/support/scratch_folder.h"
#include "tray/imagelib/cue/build_cue_track_table.h"
#include "tray/imagelib/cue/cue_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto dialect : {corv::CueDialect::kBuilder, corv::CueDialect::kReader}) {
    corv::CueSheet sheet;
    (void)corv::ParseCueText(text, corv::fuzz::scratch_folder(), dialect, &sheet);
  }
  static const std::string path = corv::fuzz::scratch_file("disc.cue");
  corv::fuzz::ensure_data_file(corv::fuzz::scratch_file("disc.bin"), 64);
  if (!corv::fuzz::write_whole_file(path, data, size)) return 0;
  corv::fuzz::walk_image_file(path, corv::BuildCueTrackTable);
  return 0;
}
