/*
 * Turns the compress run's option texts into codec values and copies a chosen codec into the
 * writer's options. Method and level must match fixed texts exactly. A block size is read as
 * decimal digits, then an optional K or M unit, and is accepted only as a power of two within the
 * size limits. apply_compress_codec then turns the byte size into whole units of the writer's
 * unit_size.
 */
#include "tray/app/workers/compress_codec_options.h"

#include <cctype>

namespace corv::app {
namespace {

// Compares byte by byte through tolower on unsigned char, so "IB" matches "ib"; texts of different
// length never match.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<uint8_t> parse_compress_method(std::string_view text) {
  // Case matters here: "ZLIB" or "Lzma" gives none.
  if (text == "zlib") return uint8_t{0};
  if (text == "lzma") return uint8_t{1};
  return std::nullopt;
}

std::optional<int32_t> parse_compress_level(std::string_view text) {
  // Only one digit from 1 to 9 is taken: "0", "10" and "" give none, so the default level -1
  // cannot be given as text.
  if (text.size() != 1 || text[0] < '1' || text[0] > '9') return std::nullopt;
  return int32_t{text[0] - '0'};
}

std::optional<uint32_t> parse_block_size(std::string_view text) {
  std::size_t digits = 0;
  uint64_t value = 0;
  // Digits are read until the first non-digit, which starts the unit suffix.
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0) {
    value = value * 10 + uint64_t(text[digits] - '0');
    // Testing after every digit keeps the value at or below 4194304, so even that times 1048576
    // fits in 64 bits; "99999999999" fails at its seventh digit instead of wrapping.
    if (value > kMaxBlockSize) return std::nullopt;  // also keeps the product below from overflowing
    ++digits;
  }
  // A text with no leading digit, such as "K" or "", gives none.
  if (digits == 0) return std::nullopt;
  const std::string_view suffix = text.substr(digits);
  uint64_t scale = 1;
  if (!suffix.empty()) {
    // Only the first suffix character picks the unit; "256KiB" gives value 256, unit 'k', rest
    // "iB".
    const char unit = static_cast<char>(std::tolower(static_cast<unsigned char>(suffix[0])));
    if (unit == 'k') {
      scale = 1024;
    } else if (unit == 'm') {
      scale = 1024 * 1024;
    } else {
      return std::nullopt;
    }
    const std::string_view rest = suffix.substr(1);
    // Anything after the unit other than "ib" or "b" in any case, such as "256Kx" or "1MB2", is
    // refused.
    if (!rest.empty() && !equals_ignoring_case(rest, "ib") && !equals_ignoring_case(rest, "b")) return std::nullopt;
  }
  const uint64_t size = value * scale;
  // Clearing the lowest set bit leaves zero only for a power of two; zero is excluded separately.
  // "300K" (307200) fails this test, "16K" (16384) is under 32 KiB, and "8M" passes the digit loop
  // but exceeds 4 MiB.
  const bool power_of_two = size != 0 && (size & (size - 1)) == 0;
  if (!power_of_two || size < kMinBlockSize || size > kMaxBlockSize) return std::nullopt;
  return static_cast<uint32_t>(size);
}

void apply_compress_codec(const CompressCodecOptions& codec, UifWriteOptions* options) {
  options->method = codec.method;
  options->compression_level = codec.level;
  // Integer division: the default 262144 bytes with a unit_size of 2048 gives 128 units per block.
  options->units_per_block = static_cast<int32_t>(codec.block_size / options->unit_size);
}

}  // namespace corv::app
