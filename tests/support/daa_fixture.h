#pragma once
// Small DAA images written from the format's documented bytes: header,
// descriptors, chunk table and chunks, optionally split into volumes.
#include <cstdint>
#include <string>
#include <vector>

namespace corv::testing {

struct DaaFixtureOptions {
  uint32_t format = 0x110;        // 0x110 or 0x100
  uint32_t chunk_size = 16384;    // format 0x110: a multiple of 16384
  // Type of chunk i: types[i % size]: -1 stored, 0 LZMA (+ x86 converter), 1 raw deflate (qrvn_lib).
  // Format 0x100 chunks are always of type 1.
  std::vector<int32_t> types = {0};
  uint32_t volumes = 1;           // > 1: naming and volume list descriptors
  uint32_t naming_style = 0;      // 0 ".partNN.daa", 1 ".partNNN.daa"
};

// The volume files' bytes, first volume first.
std::vector<std::vector<uint8_t>> BuildDaa(const std::vector<uint8_t>& image, const DaaFixtureOptions& options);

// Writes the volumes of a set named after `first_path` (its naming style's
// names for the further volumes); returns their paths. An empty result when
// a file cannot be written.
std::vector<std::string> WriteDaaVolumes(const std::string& first_path, uint32_t naming_style,
                                         const std::vector<std::vector<uint8_t>>& volumes);

// An image of `size` bytes with x86 call and jump opcodes, text and zeros, so
// that the converter and the codecs all have work. Deterministic.
std::vector<uint8_t> MakeDaaImage(std::size_t size, uint32_t seed);

}  // namespace corv::testing
