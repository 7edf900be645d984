#include "shared/crypto/components/seal.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/crypto/hex.h"

namespace corv {
namespace {

// SEAL 3.0 keystream for the key 67452301 efcdab89 98badcfe 10325476 c3d2e1f0
// and n = 0x013577af, as published with the 1997 SEAL 3.0 paper of Rogaway and
// Coppersmith (the full 4096 bytes are in Crypto++'s test vectors; words
// 0-7, 252-259 and 1016-1023 are checked here).
TEST(Seal, PublishedKeystream) {
  const auto key = test::from_hex("67452301efcdab8998badcfe10325476c3d2e1f0");
  SealTables tables;
  seal_set_key(&tables, key.data(), kSealSha1RoundConstants);
  std::vector<uint32_t> out(kSealWordsPerIndex);
  seal_generate(tables, 0x013577af, out.data());

  const struct {
    size_t first;
    uint32_t words[8];
  } expected[] = {
      {0, {0x37a00595, 0x9b84c49c, 0xa4be1e05, 0x0673530f, 0x5fb097fd, 0xf6a13fbd, 0x6c2cdecd, 0x81fdee7c}},
      {252, {0xab5805ee, 0x9877e495, 0x881035fb, 0xb7342c24, 0xe24f3b85, 0xc8867118, 0x4152ab0d, 0x395a9a81}},
      {1016, {0x585a2905, 0xf0496ba5, 0x8eb3d740, 0xefa54b66, 0x4d1a6134, 0xfed9fede, 0x636504aa, 0x691e08e4}},
  };
  for (const auto& run : expected) {
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(out[run.first + i], run.words[i]) << "word " << run.first + i;
  }
}

// Replacing the round constants changes every table, hence the keystream.
TEST(Seal, RoundConstantsChangeTheKeystream) {
  const auto key = test::from_hex("67452301efcdab8998badcfe10325476c3d2e1f0");
  const uint32_t own[4] = {1, 2, 3, 4};
  SealTables published, changed;
  seal_set_key(&published, key.data(), kSealSha1RoundConstants);
  seal_set_key(&changed, key.data(), own);
  std::vector<uint32_t> a(kSealWordsPerIndex), b(kSealWordsPerIndex);
  seal_generate(published, 0, a.data());
  seal_generate(changed, 0, b.data());
  size_t equal = 0;
  for (size_t i = 0; i < a.size(); ++i) equal += a[i] == b[i];
  EXPECT_LT(equal, 4u);
}

}  // namespace
}  // namespace corv
