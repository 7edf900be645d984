/*
 * Pure decisions for the make-image dialogs: a list index becomes a format, a format picks the
 * extension and save filter, a TOC becomes display rows, and the run's results become the closing
 * message. Nothing here touches the drive or any file.
 */
#include "tray/app/imaging/make_image_choices.h"

#include <cstdio>

#include "tray/app/imaging/read_results.h"
#include "tray/app/texts.h"

namespace corv::app {

ImageFormat image_format_of_index(int index) {
  switch (index) {
    case 1: return ImageFormat::kBinCue;
    case 2: return ImageFormat::kNrg;
    case 3: return ImageFormat::kUif;
    // Index 0, -1 and any out-of-range index all give ISO.
    default: return ImageFormat::kIso;
  }
}

std::string with_image_extension(const std::string& output, bool make_image, ImageFormat format) {
  std::string_view extension = ".bif";
  if (make_image) {
    switch (format) {
      case ImageFormat::kBinCue: extension = ".bin"; break;
      case ImageFormat::kNrg: extension = ".nrg"; break;
      case ImageFormat::kUif: extension = ".uif"; break;
      default: extension = ".iso"; break;
    }
  }
  const std::size_t slash = output.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = output.rfind('.');
  // A dot counts only inside the file name. For example, "/a.b/disc" keeps its name because the
  // dot at 2 lies before name_start 5, giving "/a.b/disc.iso", while ".hidden" is cut at 0 and
  // becomes ".iso".
  std::string result = dot != std::string::npos && dot >= name_start ? output.substr(0, dot) : output;
  result += extension;
  return result;
}

ImageSaveDialog image_save_dialog(bool make_image, ImageFormat format) {
  // A boot image always gets the .bif filter, whatever format is selected.
  if (!make_image) return {"Bootable Image File(*.bif)|*.bif", "bif"};
  switch (format) {
    case ImageFormat::kBinCue: return {"CUE/BIN image file(Cue/Bin File)|*.BIN", "bin"};
    case ImageFormat::kNrg: return {"Nero image file(NRG)|*.NRG", "nrg"};
    case ImageFormat::kUif: return {"UIF image file(*.uif)|*.UIF", "uif"};
    default: return {"ISO Image(*.iso)|*.iso", "iso"};
  }
}

std::vector<TrackRow> track_rows(const std::vector<CDC_TOC_DESC>& toc, uint32_t capacity) {
  std::vector<TrackRow> rows;
  rows.reserve(toc.size());
  for (std::size_t i = 0; i < toc.size(); ++i) {
    TrackRow row;
    row.number = std::to_string(toc[i].track);
    row.lba = std::to_string(toc[i].lba);
    // A track ends where the next one starts; the last one ends at the disc capacity.
    const uint32_t next = i + 1 < toc.size() ? toc[i + 1].lba : capacity;
    // When the next start lies before this one, the size stays empty instead of wrapping.
    if (next >= toc[i].lba) {
      // [MiB]; in 64 bits, so that a track of 2 GiB or more is not shown wrapped
      const uint64_t megabytes = uint64_t(next - toc[i].lba) * 2048u / 1048576u;
      char text[24];
      std::snprintf(text, sizeof text, "%lluM", static_cast<unsigned long long>(megabytes));
      row.size = text;
    }
    row.mode = toc[i].is_data() ? "Data Mode" : "Audio Mode";
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::size_t> chosen_track(bool export_all, int selected_row, std::size_t row_count) {
  if (row_count == 0) return std::nullopt;
  // Exporting the whole disc always picks the last row, ignoring the selection.
  if (export_all) return row_count - 1;
  if (selected_row < 0 || std::size_t(selected_row) >= row_count) return std::nullopt;
  return std::size_t(selected_row);
}

std::optional<ImageRunReport> image_run_report(uint32_t read_result, uint32_t uif_result, bool cancelled) {
  // A cancelled run reports nothing, whatever its result codes are.
  if (cancelled) return std::nullopt;
  if (read_result == 0 && uif_result == 0) return ImageRunReport{true, "Success", kImageMadeText};
  return ImageRunReport{false, texts::kCaptionError, image_run_failure_text(read_result, uif_result)};
}

}  // namespace corv::app
