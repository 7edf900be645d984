#pragma once
// What the tray program does with an image description file it is given: the
// track-table builder of its format (the mount request it would send, checked
// as the driver checks it) and the image object the classifying opener makes
// for it, opened and read as a stream of sectors.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corv::fuzz {

using TrackTableBuilder = std::optional<std::vector<uint8_t>> (*)(const char* path);

// `build` null: a format without a track table (DMG, DAA), only opened and read.
void walk_image_file(const std::string& path, TrackTableBuilder build);

// A data file of `sectors` 2352-byte sectors at `path` (made once per
// process), for the descriptions that name one beside them.
void ensure_data_file(const std::string& path, uint32_t sectors);

}  // namespace corv::fuzz
