#pragma once
// Writes CUE sheets and BIN data files of a single-session fixture disc: one
// BINARY file of raw 2352-byte sectors from LBA 0 to the lead-out (track 1's
// pregap lies before LBA 0 and is not stored; every later pregap is stored
// and marked by INDEX 00), and one TRACK entry per track.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fixture_disc.h"

namespace corv::testing {

struct CueImage {
  std::string sheet;
  std::vector<uint8_t> bin;
};

// `bin_name` is the name the FILE line gives (relative to the sheet's folder).
// Only the first session of `disc` is written.
CueImage BuildCue(const FixtureDisc& disc, const std::string& bin_name);

}  // namespace corv::testing
