#pragma once
// Writes NRG images (footer "NER5", big-endian chunks) of a fixture disc: the
// sectors of every track from its index 00, then per session a "CUEX" and a
// "DAOX" chunk, then "SINF", "MTYP" and "END!", then the footer.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fixture_disc.h"

namespace corv::testing {

struct NrgOptions {
  // Bytes per sector that data tracks are stored at: 2048, 2352 or 2448.
  uint32_t data_sector_size = 2048;
  // Cue points carry minutes, seconds, frames (bit 4 of the index byte)
  // instead of an LBA.
  bool times_in_cue_points = false;
};

// Where the image's parts were written, for the expected values of a test.
struct NrgImage {
  std::vector<uint8_t> bytes;
  std::vector<uint64_t> track_offsets;  // [bytes] of each track's index 01 sector
  uint64_t first_chunk = 0;             // [bytes] where the chunk chain begins
};

NrgImage BuildDaoNrg(const FixtureDisc& disc, const NrgOptions& options = {});

// A track-at-once image: `sectors` Mode 1 sectors of 2048 bytes from offset 0
// (user data of LBA 0, 1, ...) and one "ETN2" chunk.
NrgImage BuildEtn2Nrg(uint32_t sectors);

// Sector mode byte of a "DAOX" entry for a track stored at `sector_size`.
uint8_t NrgSectorMode(TrackKind kind, uint32_t sector_size);

}  // namespace corv::testing
