#pragma once
// Names of the volume files of a split DAA image.
//
// Naming styles (from the naming descriptor): 0 "<base>.part01.daa",
// "<base>.part02.daa", ...; 1 "<base>.part001.daa", ... The first volume
// of a set may also be found from a further volume named "<base>.D01"
// (the letter D in either case and two digits), whose first volume is
// "<base>.daa".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/daa/daa_header.h"

namespace corv {

inline constexpr uint32_t kDaaNamingTwoDigits = 0;
inline constexpr uint32_t kDaaNamingThreeDigits = 1;

// The first volume's path for the path of a further volume; nullopt when the
// name maps to none (the extension is not three characters, not "daa" after
// a "partNN"/"partNNN" extension, and not "DNN").
std::optional<std::string> DaaFirstVolumePath(std::string_view further_volume_path);

// Path of volume `index` (0-based) of a set whose first volume is
// `first_path`; nullopt for a naming style other than 0 and 1 (index > 0).
std::optional<std::string> DaaVolumePath(std::string_view first_path, uint32_t style, uint32_t index);

// One piece of the volume stream: `length` bytes of `path` from `file_offset`.
struct DaaVolume {
  std::string path;
  uint64_t file_offset = 0;
  uint64_t length = 0;
};

// The volumes that make up the stream. With both a naming descriptor and a
// volume list: every volume of the list, the first from byte 0 and the
// others from byte 100, each to its listed size (a style without names gives
// only the first volume). Otherwise: the first volume file whole
// (`first_file_size` bytes).
std::vector<DaaVolume> PlanDaaVolumes(const std::string& first_path, const DaaHeader& header,
                                      uint64_t first_file_size);

}  // namespace corv
