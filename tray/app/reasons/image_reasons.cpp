/*
 * Finds the first reason an image path cannot be used, checking the file itself, then the data
 * files its description names, and maps each ImageKind to a plain name.
 */
#include "tray/app/reasons/image_reasons.h"

#include <optional>

#include "tray/app/reasons/file_reasons.h"
#include "tray/app/workers/output_safety.h"

namespace corv::app {

std::optional<std::string> data_file_problem(const std::string& description_path) {
  const std::vector<std::string> files = files_read_from(description_path);
  // The first name in the list is not checked; the rest are checked in order, and the first
  // failure is returned.
  for (std::size_t i = 1; i < files.size(); ++i) {
    // Names ending in lowercase .sub are skipped, while .SUB is still checked.
    if (files[i].size() >= 4 && files[i].compare(files[i].size() - 4, 4, ".sub") == 0) continue;
    if (std::optional<std::string> reason = unreadable_file_reason(files[i])) {
      return "The data file " + quoted_path(files[i]) + " that " + quoted_path(description_path) +
             " names cannot be used: " + *reason;
    }
  }
  return std::nullopt;
}

std::string image_problem(const std::string& path) {
  if (std::optional<std::string> reason = unreadable_file_reason(path)) return *reason;
  if (std::optional<std::string> reason = data_file_problem(path)) return *reason;
  // Reached only when every checked file opens.
  return not_a_disc_image_reason(path);
}

const char* image_kind_plain_name(ImageKind kind) {
  switch (kind) {
    case ImageKind::kNone: return "not an image";
    case ImageKind::kRawCDImage: return "physical CD/DVD drive";
    case ImageKind::kUIFImage: return "UIF image of a multi-track disc";
    case ImageKind::kUIF: return "UIF image";
    case ImageKind::kCIF: return "CIF image";
    case ImageKind::kUDIF: return "Apple disk image (UDIF)";
    case ImageKind::kDAA: return "DAA image";
    case ImageKind::kPlain: return "plain image";
    case ImageKind::kISO: return "ISO 9660 image";
    case ImageKind::kBIN: return "raw BIN image";
    case ImageKind::kCUE: return "CUE sheet";
    case ImageKind::kLayoutImage: return "multi-track image";
    case ImageKind::kCCD: return "CCD image";
    case ImageKind::kMDS: return "MDS image";
    case ImageKind::kNRG: return "NRG image";
  }
  // Used for a value outside the named kinds.
  return "unknown";
}

}  // namespace corv::app
