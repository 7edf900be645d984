#pragma once
// Turns an NRG image into a table-form MOUNT_REQUEST whose data file and
// description file are both the NRG file.
#include <cstdint>
#include <optional>
#include <vector>

namespace corv {

// The request bytes (form 1, drive identifier 0), or nothing when the image
// is unusable (see ReadNrgDescription).
std::optional<std::vector<uint8_t>> BuildNrgTrackTable(const char* nrg_path);

}  // namespace corv
