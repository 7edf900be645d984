/*
 * Maps between the file names of a split DAA set. DaaFirstVolumePath derives the first volume's
 * name from a further volume's name. DaaVolumePath builds any volume's name from the first one's
 * and the naming style. PlanDaaVolumes pairs those names with the listed sizes to lay out the
 * volume stream. Extension tests ignore ASCII case.
 */
#include "shared/daa/daa_volume_names.h"

#include <cctype>
#include <cstdio>

#include "shared/daa/daa_layout.h"

namespace corv {
namespace {

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast to unsigned char keeps negative char values out of tolower.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool AllDigits(std::string_view s) {
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return !s.empty();
}

// Splits at the last '.': {before, after}; nullopt without a dot.
std::optional<std::pair<std::string_view, std::string_view>> SplitExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // The last dot anywhere counts, including one in a folder name when the file name has none.
  if (dot == std::string_view::npos) return std::nullopt;
  return std::make_pair(path.substr(0, dot), path.substr(dot + 1));
}

}  // namespace

std::optional<std::string> DaaFirstVolumePath(std::string_view path) {
  const auto outer = SplitExtension(path);
  if (!outer || outer->second.size() != 3) return std::nullopt;
  const std::string_view extension = outer->second;
  if (SameText(extension, "daa")) {
    const auto inner = SplitExtension(outer->first);
    if (!inner || inner->second.size() < 4 || !SameText(inner->second.substr(0, 4), "part")) return std::nullopt;
    const std::string_view digits = inner->second.substr(4);
    if ((digits.size() != 2 && digits.size() != 3) || !AllDigits(digits)) return std::nullopt;
    // "movie.part03.daa" gives "movie.part01.daa", and "movie.part007.DAA" gives
    // "movie.part001.DAA"; the extension keeps its case.
    return std::string(inner->first) + (digits.size() == 2 ? ".part01." : ".part001.") + std::string(extension);
  }
  // The extension has three characters here, so "movie.d02" checks the two characters after the
  // letter and gives "movie.daa".
  if ((extension[0] == 'D' || extension[0] == 'd') && AllDigits(extension.substr(1))) {
    return std::string(outer->first) + ".daa";
  }
  return std::nullopt;
}

std::optional<std::string> DaaVolumePath(std::string_view first_path, uint32_t style, uint32_t index) {
  if (index == 0) return std::string(first_path);
  if (style != kDaaNamingTwoDigits && style != kDaaNamingThreeDigits) return std::nullopt;
  std::string_view base = first_path;
  if (const auto outer = SplitExtension(base)) {
    base = outer->first;
    if (const auto inner = SplitExtension(base)) {
      // Only a "part01" or "part001" matching the style is stripped. Style 0, index 2 on
      // "movie.part01.daa" gives "movie.part03.daa"; style 1, index 1 on "movie.daa" gives
      // "movie.part002.daa".
      if (SameText(inner->second, style == kDaaNamingTwoDigits ? "part01" : "part001")) base = inner->first;
    }
  }
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, style == kDaaNamingTwoDigits ? ".part%02u.daa" : ".part%03u.daa",
                unsigned(index + 1));
  return std::string(base) + suffix;
}

std::vector<DaaVolume> PlanDaaVolumes(const std::string& first_path, const DaaHeader& header,
                                      uint64_t first_file_size) {
  std::vector<DaaVolume> volumes;
  if (!header.naming_style || !header.volume_sizes || header.volume_sizes->empty()) {
    volumes.push_back({first_path, 0, first_file_size});
    return volumes;
  }
  const std::vector<uint32_t>& sizes = *header.volume_sizes;
  for (uint32_t i = 0; i < sizes.size(); ++i) {
    const std::optional<std::string> path = DaaVolumePath(first_path, *header.naming_style, i);
    if (!path) break;
    // Further volumes skip their 100-byte header, so a listed size of 100 or less gives a
    // zero-length piece.
    const uint64_t start = i == 0 ? 0 : daa::kFurtherVolumeHeader;
    volumes.push_back({*path, start, sizes[i] > start ? sizes[i] - start : 0});
  }
  return volumes;
}

}  // namespace corv
