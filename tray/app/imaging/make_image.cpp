/*
 * Runs one image or boot-image job through temporary staged files and moves them to their final
 * paths only when the run succeeded, or was cancelled with "keep what was written" set. make_image
 * first refuses any output that the drive's mounted image reads from. It then reserves one
 * StagedOutput per output and puts their temporary paths on the run, so the format's writer writes
 * there. After dispatching through run_writer, it clears those paths and commits each staged file.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "tray/app/imaging/image_run.h"
#include "tray/app/imaging/read_results.h"
#include "tray/app/reasons/file_reasons.h"
#include "tray/app/workers/output_safety.h"
#include "tray/app/workers/worker_texts.h"

namespace corv::app {

// True only for the four formats that run_writer dispatches to; any other value would reach its
// default case.
bool image_format_available(ImageFormat format) {
  return format == ImageFormat::kIso || format == ImageFormat::kBinCue || format == ImageFormat::kNrg ||
         format == ImageFormat::kUif;
}

// The image path always comes first, so staged[0] in make_image is the image. Only a BIN/CUE
// image, not a boot-image export, adds its cue sheet as the second output.
std::vector<std::string> image_run_outputs(const ImageRun& run) {
  std::vector<std::string> outputs{run.output_path};
  if (run.make_image && run.format == ImageFormat::kBinCue) outputs.push_back(cue_sheet_path(run.output_path));
  return outputs;
}

// While a writer runs inside make_image, this is the staged sheet; once make_image clears
// staged_sheet_path, it falls back to the final sheet path.
std::string ImageRun::sheet_write_path() const {
  return staged_sheet_path.empty() ? cue_sheet_path(output_path) : staged_sheet_path;
}

namespace {

void run_writer(ImageRun& run) {
  // A boot-image export ignores the format entirely.
  if (!run.make_image) return export_boot_image(run);
  switch (run.format) {
    case ImageFormat::kBinCue: return write_bin_cue_image(run);
    case ImageFormat::kIso: return write_iso_image(run);
    case ImageFormat::kNrg: return write_nrg_image(run);
    case ImageFormat::kUif: return write_uif_image_from_disc(run);
    default: return run.set_read_result(kReadResultNoWriter);
  }
}

bool something_written(const std::string& path) {
  struct stat s {};
  // A failed stat, such as for a missing file, counts as nothing written.
  return ::stat(path.c_str(), &s) == 0 && s.st_size > 0;
}

}  // namespace

std::optional<std::string> output_clashing_with_mounted_image(ImageRun& run) {
  const std::optional<std::string> mounted = run.drive.layer().mounted_image(run.drive.handle());
  // With no image mounted, no output can clash.
  if (!mounted) return std::nullopt;
  const std::optional<std::string> clash =
      output_clashing_with_input(image_run_outputs(run), files_read_from(*mounted));
  if (!clash) return std::nullopt;
  return worker_texts::output_is_mounted_image(*clash);
}

void make_image(ImageRun& run) {
  if (std::optional<std::string> clash = output_clashing_with_mounted_image(run)) {
    run.detail = std::move(*clash);
    return run.set_read_result(kReadResultCannotCreate);
  }
  const std::vector<std::string> outputs = image_run_outputs(run);
  std::vector<StagedOutput> staged;
  staged.reserve(outputs.size());
  for (const std::string& output : outputs) {
    staged.emplace_back(output);
    // On the first reservation that fails, errno describes why, and the outputs already reserved
    // are dropped along with `staged`.
    if (!staged.back().reserve()) {
      run.detail = unwritable_file_reason(output, errno);
      return run.set_read_result(kReadResultCannotCreate);
    }
  }
  run.staged_output_path = staged[0].temporary_path();
  if (staged.size() > 1) run.staged_sheet_path = staged[1].temporary_path();
  run_writer(run);
  // Cleared so the run's path accessors no longer point into the staged files after the writer
  // returns.
  run.staged_output_path.clear();
  run.staged_sheet_path.clear();
  // A UIF writer reports through uif_result, so a zero read result alone does not mean success.
  const bool succeeded = !run.cancelled() && run.read_result() == kReadResultOk && run.uif_result == 0;
  // A cancelled run keeps its files only when asked to and when at least one staged file is
  // non-empty.
  const bool keep_cancelled = run.cancelled() && run.keep_written_on_cancel &&
                              std::any_of(staged.begin(), staged.end(), [](const StagedOutput& s) {
                                return something_written(s.temporary_path());
                              });
  if (!succeeded && !keep_cancelled) return;  // the staged files go with `staged`
  for (StagedOutput& s : staged) {
    // Commits stop at the first failure; any later outputs stay uncommitted and go with `staged`.
    if (!s.commit()) {
      run.detail = unwritable_file_reason(s.final_path(), errno);
      // A cancelled run's result stays what it was; a finished one failed.
      if (succeeded) run.set_read_result(kReadResultCannotCreate);
      return;
    }
  }
}

}  // namespace corv::app
