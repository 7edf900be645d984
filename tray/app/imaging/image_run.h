#pragma once
// One image-making run: the drive, the options, the progress and the two
// result fields. The worker (make_image) fills the read result or the UIF
// result; the caller maps them to texts (read_results.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tray/app/device/cdc_commands.h"
#include "tray/app/imaging/imaging_progress.h"
#include "tray/app/workers/run_fields.h"

namespace corv::app {

enum class ImageFormat : uint32_t { kIso = 0, kBinCue = 1, kNrg = 2, kUif = 3 };

struct ImageRun {
  ImageRun(DeviceLayer& layer, const CDC_HANDLE1* handle, ImagingProgress::Sink sink)
      : drive(layer, handle), progress(std::move(sink)) {}

  CdcCommands drive;
  uint32_t transfer_size = kDirectTransferSize;  // [bytes] per command
  bool make_image = true;                          // false: export the boot image
  ImageFormat format = ImageFormat::kUif;
  std::string output_path;
  std::string password;   // used when password_flag is set (format UIF)
  bool password_flag = false;
  RunFields fields;       // result = the read result; cancel request
  uint32_t uif_result = 0;
  // Why the run failed, naming the file, for the lines below the result's
  // text; empty when there is nothing to add.
  std::string detail;
  ImagingProgress progress;
  // The track selection of a disc with several tracks: the chosen index into
  // the table, or nullopt when the user declines. Called after the
  // multi-session message. Without one the last track is chosen (the whole
  // disc, as "Exports entire CD" does).
  std::function<std::optional<std::size_t>(const std::vector<CDC_TOC_DESC>& toc, uint32_t capacity)> select_track;

  // What a cancelled run leaves: what was written so far (the dialogs), or
  // nothing, an existing file at the output staying as it was (the command
  // line).
  bool keep_written_on_cancel = true;
  // Where the writers create their files while make_image runs: temporary
  // names beside the final ones, renamed over them when the run ends well.
  // Empty: the final names themselves.
  std::string staged_output_path;
  std::string staged_sheet_path;
  const std::string& output_write_path() const {
    return staged_output_path.empty() ? output_path : staged_output_path;
  }
  std::string sheet_write_path() const;

  uint32_t read_result() const { return uint32_t(fields.result.load()); }
  void set_read_result(uint32_t code) { fields.result.store(int32_t(code)); }
  bool cancelled() const { return fields.cancel_requested(); }
};

// Runs the writer of the run's mode and format on the calling thread. An
// output that is the image mounted in the drive read, or a file that image
// names, is refused before anything is written (read result 5, with the
// detail): writing it would destroy the disc while it is being read.
//
// The outputs are written under temporary names beside them and renamed
// over their final names when the run succeeds, or when it was cancelled
// with keep_written_on_cancel and something was written; otherwise the
// temporary files are removed and an existing file keeps its contents.
void make_image(ImageRun& run);

// The writers (each leaves its read result in the run).
void write_iso_image(ImageRun& run);
void write_bin_cue_image(ImageRun& run);
void export_boot_image(ImageRun& run);
void write_nrg_image(ImageRun& run);
void write_uif_image_from_disc(ImageRun& run);
// The cue sheet the BIN/CUE writer writes beside the BIN file `bin_path`:
// the same path with the extension ".cue" (added when there is none).
std::string cue_sheet_path(const std::string& bin_path);
// The files a run writes: its output, and for BIN/CUE the sheet beside it.
std::vector<std::string> image_run_outputs(const ImageRun& run);
// Why the run may not write its outputs: one of them is the image mounted in
// the drive it reads, or a file that image names (the line make_image puts
// in the run's detail). Nothing when none is.
std::optional<std::string> output_clashing_with_mounted_image(ImageRun& run);
// Whether make_image has a writer for `format` in this build.
bool image_format_available(ImageFormat format);

// The disc size from READ CAPACITY: last block + 1; 0 on failure.
uint32_t disc_size_from_capacity(CdcCommands& drive);
// Whether `sector` (2048 bytes) is a volume descriptor of `type` ("CD001").
bool is_volume_descriptor(const uint8_t* sector, uint8_t type);

}  // namespace corv::app
