#pragma once
// Turns a CUE sheet into a table-form MOUNT_REQUEST: the data file path, the
// sheet path and A0, A1, A2 and one ZVX_TRACK_STRUCTURE per TRACK. All of a
// sheet's times are positions in its one data file; the tracks lie there one
// after another in sheet order. A sheet whose tracks lie in several files
// (cue_file_layout.h) gives a multi-file request (form 2) naming them all.
#include <cstdint>
#include <optional>
#include <vector>

namespace corv {

// The request bytes (form 1 or 2, drive identifier 0), or nothing when the sheet or
// its data file is unusable.
std::optional<std::vector<uint8_t>> BuildCueTrackTable(const char* cue_path);

}  // namespace corv
