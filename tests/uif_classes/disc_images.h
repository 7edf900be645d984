#pragma once
// Small multi-track disc images for the UIF tests, one per description
// format, all of the same disc: track 1 a Mode 1 data track holding an ISO
// 9660 image from xorriso (LBA 0 on), track 2 an audio track of
// kAudioSectors sectors right after it, one session, no pregaps stored.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/disc_fixtures.h"

namespace corv::uiftest {

inline constexpr uint32_t kAudioSectors = 40;

enum class DiscFormat { kCue, kNrg, kMds, kCcd };

struct DiscImage {
  std::string layout_path;                // the .cue, .nrg, .mds or .ccd
  std::string data_path;                  // the file holding the sectors
  std::vector<std::string> other_files;   // description files besides the data file (.cue, .mds, .ccd, .sub)
};

const char* format_name(DiscFormat format);

// Writes the disc in `format` into `dir` under the name "disc"; `iso` is the
// data track's user data (whole 2048-byte sectors). `with_sub` adds a .sub
// file to a CCD image.
DiscImage write_disc_image(const corv::testing::TempDir& dir, DiscFormat format, const std::vector<uint8_t>& iso,
                           bool with_sub = true);

// Audio sector `s` (2352 bytes) of the disc.
std::vector<uint8_t> audio_sector(uint32_t s);

// Every byte of an image object's 2048-byte stream (or plain bytes), read in
// pieces of `piece` bytes.
std::vector<uint8_t> read_stream(const std::string& path, bool* opened);

}  // namespace corv::uiftest
