// The option texts of the compress run's codec choice, and what they put
// into the writer's options.
#include <gtest/gtest.h>

#include "tray/app/workers/compress_codec_options.h"

namespace corv::app {
namespace {

// The accepted texts are powers of two from 32 KiB to 4 MiB. They are written as plain digits or
// with a K or M suffix in either case, optionally followed by iB or b. Spaces, signs, fractions,
// hex, other suffixes and values that overflow are all refused.
TEST(CompressCodecOptions, BlockSizeTexts) {
  struct Case {
    const char* text;
    uint32_t expected;  // 0: refused
  };
  const Case cases[] = {
      {"32K", 32768},     {"32768", 32768},   {"256K", 262144},   {"256k", 262144},  {"256KiB", 262144},
      {"256kb", 262144},  {"1M", 1048576},    {"1m", 1048576},    {"1MiB", 1048576}, {"4M", 4194304},
      {"4096K", 4194304}, {"4194304", 4194304},
      // Out of range, not a power of two, or not a size at all.
      {"16K", 0}, {"8M", 0}, {"300K", 0}, {"0", 0}, {"", 0}, {"K", 0}, {"-256K", 0}, {"256 K", 0},
      {"256KB ", 0}, {"256G", 0}, {"256Ki", 0}, {"2.5M", 0}, {"99999999999999999999999K", 0}, {"0x40000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<uint32_t> size = parse_block_size(c.text);
    if (c.expected == 0) {
      // The streamed value is evaluated only when the expectation fails, which is exactly when the
      // optional holds a value, so dereferencing it is defined.
      EXPECT_FALSE(size.has_value()) << *size;
    } else {
      EXPECT_EQ(size, c.expected);
    }
  }
}

TEST(CompressCodecOptions, MethodAndLevelTexts) {
  // Only the exact lowercase names are accepted, and they map to method 0 and method 1.
  EXPECT_EQ(parse_compress_method("zlib"), 0);
  EXPECT_EQ(parse_compress_method("lzma"), 1);
  for (const char* bad : {"", "gzip", "lzma86", "zlib ", "2"}) EXPECT_FALSE(parse_compress_method(bad)) << bad;
  for (int level = 1; level <= 9; ++level) EXPECT_EQ(parse_compress_level(std::to_string(level)), level);
  // "09" is refused, so a leading zero is not accepted even when the value is in range.
  for (const char* bad : {"0", "10", "-1", "", "5x", " 5", "09"}) EXPECT_FALSE(parse_compress_level(bad)) << bad;
}

TEST(CompressCodecOptions, DefaultsLeaveTheWriterOptionsAsInitialised) {
  UifWriteOptions initialised;
  InitUifWriteOptions(&initialised);
  UifWriteOptions applied;
  InitUifWriteOptions(&applied);
  // Default-constructed CompressCodecOptions must leave all three fields at the values
  // InitUifWriteOptions gave them.
  apply_compress_codec(CompressCodecOptions{}, &applied);
  EXPECT_EQ(applied.method, initialised.method);
  EXPECT_EQ(applied.compression_level, initialised.compression_level);
  EXPECT_EQ(applied.units_per_block, initialised.units_per_block);

  // The fields are method, level and block size in bytes. units_per_block is the byte size divided
  // by 2048: 4194304 / 2048 = 2048.
  apply_compress_codec({1, 9, 4u << 20}, &applied);
  EXPECT_EQ(applied.method, 1);
  EXPECT_EQ(applied.compression_level, 9);
  EXPECT_EQ(applied.units_per_block, 2048);  // 4 MiB of 2048-byte units
}

}  // namespace
}  // namespace corv::app
