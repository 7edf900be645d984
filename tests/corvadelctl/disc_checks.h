#pragma once
// What a mounted drive must read back through pass-through, compared with the
// bytes the image's own files were made of: the table of contents, the user
// data of every data sector (READ (10) and READ CD), whole raw data sectors
// and audio sectors byte for byte. Mismatches fail the calling test.
#include <cstdint>
#include <vector>

#include "tests/corvadelctl/drive_reads.h"
#include "tests/support/fixture_disc.h"

namespace corv::cli::testing {

// A single-track image (ISO, type 8 UIF) whose user data is `image`, whole
// 2048-byte sectors from LBA 0.
void expect_single_track_disc(DriveReader& drive, const std::vector<uint8_t>& image);

// Where the pregap (index 00 to index 01) of a track after the first ends up:
// before the track's start (its length and start come from index 01), or as
// the track's first sectors (a CUE sheet's first INDEX line of a track gives
// its start, whatever the index number).
enum class Pregaps { kBeforeTheirTrack, kStartTheirTrack };

// A described image (CUE, NRG, MDS, CCD, type 9 UIF) that stores `disc`.
void expect_fixture_disc(DriveReader& drive, const corv::testing::FixtureDisc& disc, Pregaps pregaps);

}  // namespace corv::cli::testing
