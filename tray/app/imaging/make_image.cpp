#include "tray/app/imaging/image_run.h"
#include "tray/app/imaging/read_results.h"
#include "tray/app/workers/output_safety.h"
#include "tray/app/workers/worker_texts.h"

namespace corv::app {

bool image_format_available(ImageFormat format) {
  return format == ImageFormat::kIso || format == ImageFormat::kBinCue || format == ImageFormat::kNrg ||
         format == ImageFormat::kUif;
}

std::vector<std::string> image_run_outputs(const ImageRun& run) {
  std::vector<std::string> outputs{run.output_path};
  if (run.make_image && run.format == ImageFormat::kBinCue) outputs.push_back(cue_sheet_path(run.output_path));
  return outputs;
}

void make_image(ImageRun& run) {
  if (const std::optional<std::string> mounted = run.drive.layer().mounted_image(run.drive.handle())) {
    if (const std::optional<std::string> clash =
            output_clashing_with_input(image_run_outputs(run), files_read_from(*mounted))) {
      run.detail = worker_texts::output_is_mounted_image(*clash);
      return run.set_read_result(kReadResultCannotCreate);
    }
  }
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
