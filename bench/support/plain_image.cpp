/*
 * Writes the benchmark disc image in whole 1 MiB blocks, filling each 8-byte word from a running
 * shift-and-xor generator. In the first block it zeroes sectors 16 and 17 and writes the two
 * descriptor headers into them. The file is truncated on open, so a rerun replaces it.
 */
#include "bench/support/plain_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace corv::bench {

bool make_plain_image(const std::string& path, uint64_t bytes) {
  constexpr std::size_t kSector = 2048;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  std::vector<uint8_t> block(1 << 20);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  bool ok = true;
  for (uint64_t at = 0; at < bytes && ok; at += block.size()) {
    for (std::size_t i = 0; i < block.size(); i += 8) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      std::memcpy(&block[i], &x, 8);
    }
    if (at == 0) {
      std::memset(&block[16 * kSector], 0, 2 * kSector);
      std::memcpy(&block[16 * kSector], "\x01" "CD001" "\x01", 7);
      std::memcpy(&block[17 * kSector], "\xFF" "CD001" "\x01", 7);
    }
    ok = ::pwrite(fd, block.data(), block.size(), off_t(at)) == ssize_t(block.size());
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace corv::bench
