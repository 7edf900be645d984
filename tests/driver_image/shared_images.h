#pragma once
// Images made once per test program and shared by its tests: an ISO 9660
// image from xorriso and a UDF image from mkudffs, in a folder removed at exit.
#include <string>
#include <vector>

#include "tests/support/disc_fixtures.h"

namespace ondrel::test {

const corv::testing::TempDir& shared_dir();
// Path and bytes of the ISO 9660 image; the path is "" when xorriso failed.
const std::string& iso_path();
const std::vector<uint8_t>& iso_bytes();
const std::string& udf_path();

// A 2048-byte image of `sectors` sectors holding a primary volume descriptor
// at sector 16 and a terminator at 17; every other sector is filled with a
// pattern that names its sector number. Small and quick for the MMC tests.
std::vector<uint8_t> tiny_plain_image(uint32_t sectors);
// The byte the pattern of tiny_plain_image puts at `offset` of sector `sector`.
uint8_t tiny_pattern(uint32_t sector, uint32_t offset);

}  // namespace ondrel::test
