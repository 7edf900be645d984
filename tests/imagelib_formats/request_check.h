#pragma once
// Reading back what a track-table builder produced: the request's paths and
// entries through the checked parser, and the expectations the format tests
// compare entries with, field by field.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/records/zvx_track.h"

namespace corv::testing {

struct DecodedRequest {
  uint32_t length = 0;
  uint8_t form = 0;
  std::string data_path;
  std::string descriptor_path;
  std::vector<ZVX_TRACK_STRUCTURE> entries;
};

// Decodes a request; fails the test when the bytes are not a well-formed
// table-form request laid out as the tray program lays it out.
DecodedRequest Decode(const std::vector<uint8_t>& request);

// How a track's sectors lie in the data file, read from the presence fields
// and templates by the combinations the builders may write:
// "audio", "mode1/2352", "mode1/2048", "mode2/2352", "mode2/2336",
// "mode2/2048", "mode2/2324"; "none" when every presence field is 0 (an entry
// without sectors); "?" for anything else.
std::string SectorLayoutName(const ZVX_TRACK_STRUCTURE& e);

// The fields the format tests state for every entry.
struct ExpectedEntry {
  uint8_t session;
  uint8_t adr_control;
  uint8_t point;
  uint8_t pmin, psec, pframe;
  uint8_t track_mode;
  uint32_t length;
  uint64_t file_offset;
  uint32_t stride;
  uint32_t main_sector_size;
  const char* layout;
  int32_t start_frames;
};

// Compares every field named in ExpectedEntry; tno, min, sec, frame and zero
// must be 0.
void ExpectEntries(const std::vector<ZVX_TRACK_STRUCTURE>& actual, const std::vector<ExpectedEntry>& expected);

}  // namespace corv::testing
