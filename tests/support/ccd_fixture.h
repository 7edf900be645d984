#pragma once
// Writes CCD descriptions and IMG data files of a fixture disc: the sections
// a CCD file has ([CloneCD], [Disc], [Session n], [Entry n], [TRACK n]) with
// one entry per full-TOC item (A0, A1, A2, B0 and C0 for multi-session discs,
// tracks), and the IMG as raw 2352-byte sectors from LBA 0 on.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fixture_disc.h"

namespace corv::testing {

struct CcdOptions {
  std::string line_end = "\r\n";
  // Write Point and Control as "0x.." (as CCD files do) or in decimal.
  bool hexadecimal = true;
  // Leave out the [TRACK n] section of audio tracks (their mode is audio
  // without one).
  bool omit_audio_track_sections = false;
};

struct CcdImage {
  std::string ccd;
  std::vector<uint8_t> img;
};

CcdImage BuildCcd(const FixtureDisc& disc, const CcdOptions& options = {});

}  // namespace corv::testing
