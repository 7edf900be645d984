/*
 * Converts between hex text and bytes for the cipher tests; to_hex always writes lowercase, two
 * digits per byte, so from_hex followed by to_hex lowercases its input.
 */
#pragma once
// Hex helpers for the cipher tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corv::test {

inline std::vector<uint8_t> from_hex(std::string_view hex) {
  auto nibble = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
    return uint8_t(c - 'A' + 10);
  };
  std::vector<uint8_t> bytes;
  // Pairs are read only while two characters remain, so a trailing odd digit is dropped: "abc"
  // gives the single byte 0xab.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  return bytes;
}

inline std::string to_hex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0xF];
  }
  return out;
}

inline std::string to_hex(const std::vector<uint8_t>& bytes) { return to_hex(bytes.data(), bytes.size()); }

}  // namespace corv::test
