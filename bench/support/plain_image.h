#pragma once
// The plain disc image the benchmarks read: a primary volume descriptor at
// sector 16, a set terminator at 17, and pseudo-random bytes everywhere else
// (so that nothing compresses or dedupes it away).
#include <cstdint>
#include <string>

namespace corv::bench {

// Writes `bytes` bytes (a multiple of 1 MiB) to `path`; false on any failure.
bool make_plain_image(const std::string& path, uint64_t bytes);

}  // namespace corv::bench
