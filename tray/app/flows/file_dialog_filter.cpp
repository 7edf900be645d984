/*
 * Turns a '|'-paired filter string into Qt's filter syntax by splitting on '|', then splitting
 * each pattern part on ';'.
 */
#include "tray/app/flows/file_dialog_filter.h"

#include <vector>

namespace corv::app {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    // Input with no separator yields one part, and empty input yields one empty part; adjacent
    // separators yield empty parts.
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::string file_dialog_name_filters(std::string_view paired_filter) {
  const std::vector<std::string_view> parts = split(paired_filter, '|');
  std::string filters;
  // Parts are taken in pairs, and a trailing description without patterns is dropped; for example,
  // "Images|*.iso;*.*" gives "Images (*.iso *)".
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns;
    for (std::string_view pattern : split(parts[i + 1], ';')) {
      if (pattern.empty()) continue;
      if (!patterns.empty()) patterns += ' ';
      patterns += pattern == "*.*" ? std::string_view("*") : pattern;
    }
    if (!filters.empty()) filters += ";;";
    filters += std::string(parts[i]) + " (" + patterns + ")";
  }
  return filters;
}

}  // namespace corv::app
