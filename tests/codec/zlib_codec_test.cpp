/*
 * Checks the zlib codec's buffer functions: round trips of several kinds of input at every level
 * tried, the RFC 1950 framing of the output, and the statuses for output that does not fit and for
 * damaged input. Every test compresses through the helper below, which sizes its buffer with
 * zlib_compress_bound and trims it to the reported length. zlib_uncompress writes into a caller's
 * buffer of fixed capacity, while zlib_uncompress_bounded fills a vector up to a cap. The last
 * test checks that the bounded form's cap is only a ceiling.
 */
#include "shared/codec/zlib_codec.h"

#include <gtest/gtest.h>

#include "tests/codec/sample_data.h"

namespace corv {
namespace {

// The length goes in as the capacity and comes back as the bytes written. A failed compress is
// only recorded through EXPECT, so the buffer is still trimmed to whatever the length then holds.
std::vector<uint8_t> compress(const std::vector<uint8_t>& data, int level = kZlibDefaultLevel) {
  std::vector<uint8_t> out(zlib_compress_bound(data.size()));
  size_t len = out.size();
  EXPECT_EQ(zlib_compress(out.data(), &len, data.data(), data.size(), level), CodecStatus::kOk);
  out.resize(len);
  return out;
}

TEST(ZlibCodec, RoundTripsAtEveryCapacityFromExactUp) {
  // The inputs are empty, one byte, 256 KiB of mixed content, incompressible random bytes and
  // 70000 zeros.
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {42}, codec_test::mixed_bytes(262144, 1), codec_test::random_bytes(5000, 2), std::vector<uint8_t>(70000, 0)};
  for (const auto& data : inputs) {
    for (int level : {kZlibDefaultLevel, 1, 9}) {
      const auto packed = compress(data, level);
      // A slack of 0 proves that a buffer exactly the decoded size is enough. The 0xAA fill beyond
      // the data is not examined.
      for (size_t slack : {size_t{0}, size_t{1}, size_t{2048}}) {
        std::vector<uint8_t> out(data.size() + slack, 0xAA);
        size_t len = out.size();
        ASSERT_EQ(zlib_uncompress(out.data(), &len, packed.data(), packed.size()), CodecStatus::kOk);
        ASSERT_EQ(len, data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
      }
    }
  }
}

TEST(ZlibCodec, CompressedFormIsTheRfc1950Stream) {
  const std::vector<uint8_t> data(1000, 'x');
  const auto packed = compress(data);
  ASSERT_GE(packed.size(), 6u);
  EXPECT_EQ(packed[0], 0x78);                                // deflate, 32 KiB window
  // The two header bytes read as a big-endian number must be a multiple of 31. For example, 0x78
  // 0x9C gives 30876, which is 31 × 996.
  EXPECT_EQ(((packed[0] << 8) | packed[1]) % 31, 0);         // header check
}

TEST(ZlibCodec, OutputThatDoesNotFitIsAnError) {
  const auto data = codec_test::random_bytes(10000, 3);
  // Compression: incompressible input into a buffer of its own size.
  std::vector<uint8_t> small(data.size());
  size_t len = small.size();
  EXPECT_EQ(zlib_compress(small.data(), &len, data.data(), data.size(), kZlibDefaultLevel),
            CodecStatus::kOutputFull);

  // Decompression: one byte short of the decoded size.
  const auto packed = compress(data);
  std::vector<uint8_t> out(data.size() - 1);
  len = out.size();
  EXPECT_EQ(zlib_uncompress(out.data(), &len, packed.data(), packed.size()), CodecStatus::kOutputFull);
  std::vector<uint8_t> grown;
  // With a cap one byte below the decoded size, the bounded form fails too and leaves the vector
  // empty.
  EXPECT_EQ(zlib_uncompress_bounded(&grown, data.size() - 1, packed.data(), packed.size()),
            CodecStatus::kOutputFull);
  EXPECT_TRUE(grown.empty());
}

TEST(ZlibCodec, DamagedStreamsFail) {
  const auto data = codec_test::mixed_bytes(50000, 4);
  const auto packed = compress(data);
  std::vector<uint8_t> out(data.size() + 100);

  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
  };
  ASSERT_GT(packed.size(), 10u);
  std::vector<uint8_t> flipped = packed;
  flipped[packed.size() / 2] ^= 0x55;
  std::vector<uint8_t> bad_checksum = packed;
  // The last byte is the low byte of the big-endian Adler-32 trailer, so flipping it breaks only
  // the checksum.
  bad_checksum[packed.size() - 1] ^= 1;
  const Case cases[] = {
      {"truncated", std::vector<uint8_t>(packed.begin(), packed.begin() + packed.size() / 2)},
      {"no trailer", std::vector<uint8_t>(packed.begin(), packed.end() - 4)},
      {"flipped byte", flipped},
      {"bad checksum", bad_checksum},
      {"not zlib", codec_test::random_bytes(100, 5)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    size_t len = out.size();
    // The plain form must report every case as kCorruptData. The bounded form is only required not
    // to succeed.
    EXPECT_EQ(zlib_uncompress(out.data(), &len, c.stream.data(), c.stream.size()), CodecStatus::kCorruptData)
        << c.name;
    std::vector<uint8_t> grown;
    EXPECT_NE(zlib_uncompress_bounded(&grown, out.size(), c.stream.data(), c.stream.size()), CodecStatus::kOk)
        << c.name;
  }
}

TEST(ZlibCodec, BoundedFormGrowsOnlyWithTheData) {
  // 3 << 20 is 3 MiB.
  const auto data = codec_test::mixed_bytes(3 << 20, 6);  // several growth steps
  const auto packed = compress(data);
  std::vector<uint8_t> out;
  // A capacity far beyond anything real, as a damaged header could claim.
  ASSERT_EQ(zlib_uncompress_bounded(&out, size_t{1} << 40, packed.data(), packed.size()), CodecStatus::kOk);
  EXPECT_EQ(out, data);
}

}  // namespace
}  // namespace corv
