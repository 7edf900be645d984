#pragma once
// Small UDIF (DMG) files written from the format's documented bytes: a data
// fork of block data, "mish" block tables, and either a classic resource
// fork or an XML property list, then the 512-byte "koly" trailer.
#include <cstdint>
#include <vector>

namespace corv::testing {

enum class UdifBlockKind { kRaw, kZeroFill, kZlib, kBzip2, kLzfse, kAdc };

struct UdifBlockSpec {
  UdifBlockKind kind = UdifBlockKind::kRaw;
  uint32_t sectors = 0;  // [512-byte sectors]
};

enum class UdifTableHome { kResourceFork, kPropertyList };

struct UdifFixture {
  std::vector<uint8_t> file;  // the .dmg file
  std::vector<uint8_t> disk;  // what it holds (sum of the block sectors x 512)
};

// Builds a DMG holding `disk` (whose size must be the blocks' sectors x 512)
// cut into `blocks` in order. Zero-fill blocks have no data and take the data
// offset of the block after them (they share it). LZFSE and ADC blocks carry
// placeholder bytes: no reader decodes them.
UdifFixture BuildUdif(const std::vector<uint8_t>& disk, const std::vector<UdifBlockSpec>& blocks, UdifTableHome home);

// A disk of `sectors` 512-byte sectors: text-like runs (compressible) with a
// pseudo-random sector every seventh. Deterministic for a given seed; tests
// clear the ranges their zero-fill blocks cover.
std::vector<uint8_t> MakeUdifDisk(uint32_t sectors, uint32_t seed);

}  // namespace corv::testing
