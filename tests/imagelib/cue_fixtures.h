#pragma once
// CUE sheets with their BIN data files, written for the image library tests:
// a mixed-mode disc (an ISO 9660 data track from xorriso followed by two audio
// tracks) and a two-session disc. Audio sectors carry a pattern that differs
// per track and position, so misplaced reads show.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/disc_fixtures.h"

namespace corv::testing {

// "mm:ss:ff" of a frame count.
std::string msf_text(uint32_t frames);

// `count` audio sectors of 2352 bytes with a pattern seeded by `seed`.
std::vector<uint8_t> audio_sectors(uint32_t count, uint8_t seed);

bool write_text(const std::string& path, const std::string& text);

// Joins lines with `line_end` after each.
std::string join_lines(const std::vector<std::string>& lines, const std::string& line_end = "\r\n");

struct MixedModeDisc {
  std::string cue;               // sheet path
  std::string bin;               // data file path
  std::vector<uint8_t> iso;      // user data of track 1 (2048-byte sectors)
  std::vector<uint8_t> bin_bytes;
  uint32_t data_sectors = 0;     // track 1 length
  uint32_t gap_sectors = 150;    // track 2's INDEX 00 to INDEX 01, stored in the file
  uint32_t audio2_sectors = 300; // track 2 from INDEX 01
  uint32_t audio3_sectors = 200; // track 3
  uint32_t total_sectors() const { return data_sectors + gap_sectors + audio2_sectors + audio3_sectors; }
  // Sheet lines (without terminators), so tests can write variants.
  std::vector<std::string> lines;
};

// Track 1 MODE1/2352 (the ISO), track 2 AUDIO with INDEX 00 and INDEX 01,
// track 3 AUDIO. Empty paths when xorriso failed.
MixedModeDisc make_mixed_mode_disc(const TempDir& dir, const std::string& line_end = "\r\n");

struct TwoSessionDisc {
  std::string cue;
  std::vector<uint8_t> iso1, iso2;  // user data of track 1 and track 3
  uint32_t track3_start = 0;        // first sector of track 3 in the data file
  std::vector<uint8_t> bin_bytes;
};

// Session 1: track 1 MODE1/2352 (ISO with 3 files), track 2 AUDIO (100
// sectors); session 2: track 3 MODE2/2352 Form 1 (ISO with 1 file). Session
// lines are written as `session_keyword` ("SESSION" or "REM SESSION").
TwoSessionDisc make_two_session_disc(const TempDir& dir, const std::string& session_keyword);

// Counts the ISO 9660 descriptors of a 2048-byte image from sector 16 up to
// and including the set terminator.
uint32_t iso_descriptor_count(const std::vector<uint8_t>& iso);

}  // namespace corv::testing
