#include "tray/app/imaging/image_run.h"
#include "tray/app/imaging/read_results.h"

namespace corv::app {

bool image_format_available(ImageFormat format) {
  return format == ImageFormat::kIso || format == ImageFormat::kBinCue || format == ImageFormat::kNrg ||
         format == ImageFormat::kUif;
}

void make_image(ImageRun& run) {
  if (!run.make_image) return export_boot_image(run);
  switch (run.format) {
    case ImageFormat::kBinCue: return write_bin_cue_image(run);
    case ImageFormat::kIso: return write_iso_image(run);
    case ImageFormat::kNrg: return write_nrg_image(run);
    case ImageFormat::kUif: return write_uif_image_from_disc(run);
    default: return run.set_read_result(kReadResultNoWriter);
  }
}

}  // namespace corv::app
