#pragma once
// The DMG fixtures the tests share: one disk cut into blocks of every kind.
#include <string>
#include <vector>

#include "tests/support/udif_fixture.h"

namespace corv::testing {

struct DmgCase {
  std::string name;
  std::vector<UdifBlockSpec> blocks;
  UdifTableHome home;
};

// Decodable layouts: raw, zero-fill (sharing data offsets with the next
// block), zlib and bzip2 blocks, with the table in the resource fork or only
// in the property list. Each covers 256 sectors (128 KiB, 64 sectors of a
// 2048-byte disc).
std::vector<DmgCase> DecodableDmgCases();

// The fixture for a case: the disk (zeros where zero-fill blocks lie) and its file.
UdifFixture BuildDmgCase(const DmgCase& c);

}  // namespace corv::testing
