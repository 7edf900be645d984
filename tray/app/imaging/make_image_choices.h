#pragma once
// What the make-image windows decide, apart from the windows: the output
// name's extension for the chosen format, the save dialog's filter, the rows
// of the track selection and the chosen track, and what the user is told
// when a run has ended.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tray/app/device/cdc_records.h"
#include "tray/app/imaging/image_run.h"

namespace corv::app {

// The index of a format in the dialog's format list (-1: nothing selected,
// taken as ISO) as the run's format.
ImageFormat image_format_of_index(int index);

// `output` with the extension of its file name part (after the last "/")
// replaced: cut at its last "." and append ".iso", ".bin", ".nrg" or ".uif"
// for an image of `format`, ".bif" for the boot image. A file name without a
// "." gets the extension appended.
std::string with_image_extension(const std::string& output, bool make_image, ImageFormat format);

// The save dialog for the output: its filter ("Description|pattern") and
// default extension.
struct ImageSaveDialog {
  std::string_view filter;
  std::string_view default_extension;
};
ImageSaveDialog image_save_dialog(bool make_image, ImageFormat format);

// One row of the track selection list.
struct TrackRow {
  std::string number;  // "Track No"
  std::string lba;     // "LBA"
  std::string size;    // "Size": "%dM", empty when the next track starts before this one
  std::string mode;    // "Data Mode" or "Audio Mode"
};
// The rows for `toc`; the last track ends at `capacity` [sectors].
std::vector<TrackRow> track_rows(const std::vector<CDC_TOC_DESC>& toc, uint32_t capacity);

// The chosen index: the last row when "Exports entire CD" is checked, else
// the selected row (-1: none). Nothing when there is no row to choose.
std::optional<std::size_t> chosen_track(bool export_all, int selected_row, std::size_t row_count);

// What the user is told after the progress window closed: nothing after a
// cancelled run (the output stays as far as it was written), the success
// text, or the failure text of the run's results.
struct ImageRunReport {
  bool success = false;
  std::string_view caption;  // "Success" or "ERROR"
  std::string_view text;
};
std::optional<ImageRunReport> image_run_report(uint32_t read_result, uint32_t uif_result, bool cancelled);

}  // namespace corv::app
