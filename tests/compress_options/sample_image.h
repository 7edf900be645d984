#pragma once
// A small deterministic image for the compress tests: runs of text that
// compress well, all-zero units (zero-run records), bytes that do not
// compress (stored raw), and a last unit that is only partly used. It spans
// several blocks of every block size from 32 KiB to 256 KiB, so block
// boundaries fall inside data runs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corv::compress_testing {

// About 600 KB: 301 units of 2048 bytes and 1234 bytes more.
std::vector<uint8_t> sample_image_bytes();

// `size` bytes that do not compress (xorshift64 from `seed`).
std::vector<uint8_t> noise_bytes(std::size_t size, uint64_t seed);

}  // namespace corv::compress_testing
