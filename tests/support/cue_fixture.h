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

// The first session of `disc` as a sheet with one BINARY file per track,
// "Track NN.bin", each track's times counted from its own file's start, and
// the same disc as one BIN with a one-FILE sheet (the track files joined,
// times moved on by the sectors before them), written independently of the
// program's own conversion.
//   kIndexZero: a pregap is stored at the start of its track's file and
//               marked by INDEX 00 00:00:00 (the usual form of rips);
//   kPregapLines: pregaps are not stored; a PREGAP line gives their length.
enum class PregapStyle { kIndexZero, kPregapLines };
struct MultiFileCue {
  std::string sheet;
  std::vector<std::string> file_names;
  std::vector<std::vector<uint8_t>> files;
  std::string one_file_sheet;  // names "disc.bin"
  std::vector<uint8_t> bin;
};
MultiFileCue BuildMultiFileCue(const FixtureDisc& disc, PregapStyle style);

}  // namespace corv::testing
