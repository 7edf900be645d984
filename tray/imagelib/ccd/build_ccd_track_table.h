#pragma once
// Turns a CCD file into a table-form MOUNT_REQUEST whose data file is the IMG
// of the same name and whose description file is the CCD. The SUB file is not
// read.
#include <cstdint>
#include <optional>
#include <vector>

namespace corv {

// The request bytes (form 1, drive identifier 0), or nothing when the CCD or
// its IMG is unusable (see ReadCcdDescription).
std::optional<std::vector<uint8_t>> BuildCcdTrackTable(const char* ccd_path);

}  // namespace corv
