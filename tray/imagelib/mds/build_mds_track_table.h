#pragma once
// Turns an MDS file into a table-form MOUNT_REQUEST whose data file is the
// MDF it names and whose description file is the MDS.
#include <cstdint>
#include <optional>
#include <vector>

namespace corv {

// The request bytes (form 1, drive identifier 0), or nothing when the MDS or
// its MDF is unusable (see ReadMdsDescription).
std::optional<std::vector<uint8_t>> BuildMdsTrackTable(const char* mds_path);

}  // namespace corv
