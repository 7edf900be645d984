#include "shared/crypto/components/gost.h"

#include <gtest/gtest.h>

#include "shared/records/endian.h"
#include "tests/crypto/hex.h"

namespace corv {
namespace {

using test::from_hex;

// The published cipher with the S-boxes of RFC 8891 (block cipher "Magma",
// GOST 28147-89 with fixed S-boxes), against the RFC's example: key words K1..K8
// big-endian, block a1 || a0 with a0 (the low half) entering the first round.
TEST(Gost, PublishedFormMatchesRfc8891Example) {
  const uint8_t boxes[8][16] = {
      {12, 4, 6, 2, 10, 5, 11, 9, 14, 8, 13, 7, 0, 3, 15, 1},
      {6, 8, 2, 3, 9, 10, 5, 12, 1, 14, 4, 7, 11, 13, 0, 15},
      {11, 3, 5, 8, 2, 15, 10, 13, 14, 1, 7, 4, 12, 9, 6, 0},
      {12, 8, 2, 1, 13, 4, 15, 6, 7, 0, 10, 5, 3, 14, 9, 11},
      {7, 15, 5, 10, 8, 1, 6, 13, 0, 9, 3, 14, 11, 4, 2, 12},
      {5, 13, 15, 6, 9, 2, 12, 10, 11, 7, 8, 1, 4, 3, 14, 0},
      {8, 14, 2, 5, 6, 9, 1, 12, 15, 4, 11, 0, 13, 10, 3, 7},
      {1, 7, 14, 13, 0, 5, 8, 3, 4, 15, 10, 6, 9, 12, 11, 2},
  };
  const auto key_bytes = from_hex("ffeeddccbbaa99887766554433221100f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  uint32_t key[8];
  for (int i = 0; i < 8; ++i) key[i] = load_be32(&key_bytes[4 * i]);
  GostState st;
  gost_set_key(&st, key, boxes);

  uint32_t low = 0x76543210, high = 0xfedcba98;
  gost_process_block(st, kGostPublishedEncryptOrder, 32, &low, &high);
  EXPECT_EQ(high, 0x4ee901e5u);
  EXPECT_EQ(low, 0xc2d8ca3du);
  gost_process_block(st, kGostPublishedDecryptOrder, 32, &low, &high);
  EXPECT_EQ(high, 0xfedcba98u);
  EXPECT_EQ(low, 0x76543210u);
}

// The cascade's 28-round orders are inverse to each other.
TEST(Gost, CascadeOrdersAreInverse) {
  uint8_t boxes[8][16];
  for (int k = 0; k < 8; ++k) {
    for (int v = 0; v < 16; ++v) boxes[k][v] = uint8_t((v * 7 + k) % 16);
  }
  const uint32_t key[8] = {1, 0x22222222, 3, 0x44444444, 5, 0x66666666, 7, 0x88888888};
  GostState st;
  gost_set_key(&st, key, boxes);
  uint32_t n1 = 0xDEADBEEF, n2 = 0x01234567;
  gost_process_block(st, kGostCascadeEncryptOrder, 28, &n1, &n2);
  EXPECT_FALSE(n1 == 0xDEADBEEF && n2 == 0x01234567);
  gost_process_block(st, kGostCascadeDecryptOrder, 28, &n1, &n2);
  EXPECT_EQ(n1, 0xDEADBEEFu);
  EXPECT_EQ(n2, 0x01234567u);
}

}  // namespace
}  // namespace corv
