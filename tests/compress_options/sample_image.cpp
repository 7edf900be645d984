#include "tests/compress_options/sample_image.h"

#include <string>

namespace corv::compress_testing {

std::vector<uint8_t> noise_bytes(std::size_t size, uint64_t seed) {
  std::vector<uint8_t> out(size);
  uint64_t x = seed | 1;
  for (std::size_t i = 0; i < size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    for (std::size_t b = 0; b < 8 && i + b < size; ++b) out[i + b] = uint8_t(x >> (8 * b));
  }
  return out;
}

std::vector<uint8_t> sample_image_bytes() {
  constexpr std::size_t kUnit = 2048;
  std::vector<uint8_t> out;
  const auto append = [&out](const std::vector<uint8_t>& part) { out.insert(out.end(), part.begin(), part.end()); };
  const auto text = [](std::size_t size, int salt) {
    std::vector<uint8_t> part;
    for (int line = 0; part.size() < size; ++line) {
      const std::string s = "line " + std::to_string(line * 7 + salt) + ": the quick brown fox, sector " +
                            std::to_string(line / 40) + "\n";
      part.insert(part.end(), s.begin(), s.end());
    }
    part.resize(size);
    return part;
  };
  append(text(70 * kUnit, 1));                 // compressible, crosses the first 32 and 64 KiB blocks
  append(std::vector<uint8_t>(20 * kUnit));    // a zero run
  append(noise_bytes(40 * kUnit, 0x5eed));     // stored raw
  append(text(100 * kUnit + 17, 2));           // a zero run follows that is not unit-aligned at its start
  append(std::vector<uint8_t>(30 * kUnit - 17));
  append(text(40 * kUnit, 3));
  append(noise_bytes(kUnit, 0xfeed));
  append(text(1234, 4));                       // the last unit holds 1234 bytes
  return out;
}

}  // namespace corv::compress_testing
