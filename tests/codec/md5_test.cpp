/*
 * Checks the MD5 routines three ways. First against known digests of short strings, then by
 * feeding one buffer in pieces of many sizes and comparing with the one-shot digest, and finally
 * against the md5sum tool for lengths around the 64-byte block and padding edges.
 */
#include "shared/codec/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "tests/codec/sample_data.h"

namespace corv {
namespace {

// Renders the 16 digest bytes as lower-case hex; the 3-byte buffer holds two digits plus the
// terminating zero that snprintf writes.
std::string hex(const Md5Digest& d) {
  std::string out;
  char buf[3];
  for (uint8_t b : d) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

TEST(Md5, Rfc1321TestSuite) {
  struct Case {
    const char* input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(md5_of(c.input, std::string(c.input).size())), c.digest) << '"' << c.input << '"';
  }
}

TEST(Md5, StreamingInOddPiecesEqualsOneShot) {
  const auto data = codec_test::mixed_bytes(300001, 7);
  const Md5Digest whole = md5_of(data.data(), data.size());
  const size_t piece_sizes[] = {1, 3, 7, 63, 64, 65, 127, 4093};
  // Sizes 63, 64 and 65 make updates end just before, on and just after a 64-byte block edge.
  for (size_t piece : piece_sizes) {
    Md5Context ctx;
    md5_init(&ctx);
    for (size_t at = 0; at < data.size(); at += piece) {
      md5_update(&ctx, data.data() + at, std::min(piece, data.size() - at));
    }
    Md5Digest streamed{};
    md5_final(&ctx, streamed.data());
    EXPECT_EQ(hex(streamed), hex(whole)) << "piece " << piece;
  }
  // Pieces of varying size, including empty ones.
  codec_test::Xorshift rng(11);
  Md5Context ctx;
  md5_init(&ctx);
  for (size_t at = 0; at < data.size();) {
    const size_t n = std::min<size_t>(rng.next() % 200, data.size() - at);
    md5_update(&ctx, data.data() + at, n);
    at += n;
  }
  Md5Digest varied{};
  md5_final(&ctx, varied.data());
  EXPECT_EQ(hex(varied), hex(whole));
}

// Lengths around the padding boundaries, checked against coreutils md5sum.
TEST(Md5, AgreesWithMd5sumAroundBlockBoundaries) {
  codec_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  // 55 bytes plus the 0x80 pad byte and the 8-byte length fill exactly one block, while 56 and 57
  // need a second block; 119 and 120 repeat that edge one block later.
  const size_t lengths[] = {55, 56, 57, 63, 64, 65, 119, 120, 128, 1000003};
  std::string command = "cd '" + dir.path().string() + "' && md5sum";
  for (size_t n : lengths) {
    // Each file is named by its length and seeded with it, so the loop below regenerates the same
    // bytes from the name md5sum prints instead of reading the file back.
    ASSERT_TRUE(codec_test::write_file(dir.path() / std::to_string(n), codec_test::random_bytes(n, n)));
    command += " " + std::to_string(n);
  }
  std::istringstream lines(codec_test::command_output(command));
  size_t checked = 0;
  std::string digest, name;
  while (lines >> digest >> name) {
    const size_t n = std::stoul(name);
    const auto data = codec_test::random_bytes(n, n);
    EXPECT_EQ(hex(md5_of(data.data(), data.size())), digest) << "length " << n;
    ++checked;
  }
  // Counting the parsed lines makes the test fail when md5sum is missing or prints nothing,
  // instead of passing with no comparisons.
  EXPECT_EQ(checked, std::size(lengths));
}

}  // namespace
}  // namespace corv
