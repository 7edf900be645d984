#pragma once
// Writes MDS descriptions (little-endian blocks) and MDF data files of a
// fixture disc: header, session blocks, entry blocks (lead-in entries, then
// tracks, per session), extra blocks, one file name block and the name.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fixture_disc.h"

namespace corv::testing {

struct MdsOptions {
  uint32_t data_sector_size = 2048;  // 2048 or 2352 (2336 to test a refusal)
  // A0, A1 and A2 entry blocks in every session. Without them (single session
  // only) the tracks' times count from LBA 0 and their lengths stand in the
  // extra block offset field.
  bool lead_in_entries = true;
  // ADR-5 entries B0 and C0 after the lead-in entries of the first session.
  bool adr5_entries = false;
  std::string data_file_name = "*.mdf";
};

struct MdsImage {
  std::vector<uint8_t> mds;
  std::vector<uint8_t> mdf;
  std::vector<uint64_t> track_offsets;  // [bytes] of each track's index 01 sector in the MDF
  // Byte offsets inside the MDS, for tests that damage single fields.
  uint32_t sessions_offset = 0;
  uint32_t entries_offset = 0;  // first entry block of the first session
  std::vector<uint32_t> track_block_offsets;
};

MdsImage BuildMds(const FixtureDisc& disc, const MdsOptions& options = {});

// Bytes of the B0 and C0 entries the fixture writes (bytes 2..11 of the block).
inline constexpr uint8_t kB0Entry[10] = {0x50, 0x00, 0xB0, 0x00, 0x01, 0x12, 0x02, 0x4F, 0x3B, 0x4A};
inline constexpr uint8_t kC0Entry[10] = {0x50, 0x00, 0xC0, 0xA0, 0x00, 0x10, 0x00, 0x5F, 0x00, 0x00};

}  // namespace corv::testing
