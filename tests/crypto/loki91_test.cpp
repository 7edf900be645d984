#include "shared/crypto/components/loki91.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// The LOKI91 reference triple (key, plaintext, ciphertext as big-endian halves).
TEST(Loki91, PublishedTripleInBothDirections) {
  Loki91State st;
  loki91_set_key(&st, 0x3849674c, 0x2602319e);
  uint32_t left = 0x126898d5, right = 0x5e911500;
  loki91_encrypt_block(st, &left, &right);
  EXPECT_EQ(left, 0xc86caec1u);
  EXPECT_EQ(right, 0xe3b7b17eu);
  loki91_decrypt_block(st, &left, &right);
  EXPECT_EQ(left, 0x126898d5u);
  EXPECT_EQ(right, 0x5e911500u);
}

}  // namespace
}  // namespace corv
