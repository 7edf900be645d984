/*
 * Lists the decodable DMG layouts and turns one into a UDIF fixture. The block sizes are summed, a
 * disk of that many 512-byte sectors is generated, the ranges of zero-fill blocks are cleared, and
 * BuildUdif packs the disk with the block list into the chosen table home.
 */
#include "tests/daa_dmg/dmg_fixtures.h"

#include <algorithm>

namespace corv::testing {

std::vector<DmgCase> DecodableDmgCases() {
  using K = UdifBlockKind;
  const std::vector<UdifBlockSpec> mixed = {{K::kRaw, 32},  {K::kZeroFill, 32}, {K::kZlib, 64},
                                            {K::kZeroFill, 16}, {K::kZlib, 48},  {K::kRaw, 64}};
  return {
      {"mixed_resource_fork", mixed, UdifTableHome::kResourceFork},
      {"mixed_property_list", mixed, UdifTableHome::kPropertyList},
      {"all_zlib", {{K::kZlib, 64}, {K::kZlib, 64}, {K::kZlib, 64}, {K::kZlib, 64}}, UdifTableHome::kResourceFork},
      {"bzip2_property_list", {{K::kZlib, 64}, {K::kBzip2, 128}, {K::kRaw, 64}}, UdifTableHome::kPropertyList},
  };
}

UdifFixture BuildDmgCase(const DmgCase& c) {
  uint32_t sectors = 0;
  for (const UdifBlockSpec& b : c.blocks) sectors += b.sectors;
  std::vector<uint8_t> disk = MakeUdifDisk(sectors, sectors + uint32_t(c.blocks.size()));
  uint32_t at = 0;
  for (const UdifBlockSpec& b : c.blocks) {
    if (b.kind == UdifBlockKind::kZeroFill) {
      // Makes the fixture's disk equal what a reader decodes. For the mixed layout, the second
      // block clears sectors 32..63, which is bytes 16384..32767.
      std::fill(disk.begin() + std::ptrdiff_t(at) * 512, disk.begin() + std::ptrdiff_t(at + b.sectors) * 512, 0);
    }
    at += b.sectors;
  }
  return BuildUdif(disk, c.blocks, c.home);
}

}  // namespace corv::testing
