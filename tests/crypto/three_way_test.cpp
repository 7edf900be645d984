/*
 * Runs Daemen's 3-Way reference vectors through three_way_set_key, encryption and then decryption,
 * checking all three 32-bit words after each direction.
 */
#include "shared/crypto/components/three_way.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// Key, plaintext and ciphertext, each as three 32-bit words in the a[0], a[1], a[2] order the
// cipher takes.
struct Vector {
  uint32_t key[3];
  uint32_t plain[3];
  uint32_t cipher[3];
};

// Daemen's 3-Way reference vectors, words a[0], a[1], a[2].
constexpr Vector kPublished[] = {
    {{0, 0, 0}, {1, 1, 1}, {0x4059c76e, 0x83ae9dc4, 0xad21ecf7}},
    {{6, 5, 4}, {3, 2, 1}, {0xd2f05b5e, 0xd6144138, 0xcab920cd}},
    {{0xdef01234, 0x456789ab, 0xbcdef012}, {0x23456789, 0x9abcdef0, 0x01234567}, {0x0aa55dbb, 0x9cdddb6d, 0x7cdb76b2}},
    {{0xd2f05b5e, 0xd6144138, 0xcab920cd}, {0x4059c76e, 0x83ae9dc4, 0xad21ecf7}, {0x478ea871, 0x6b13f17c, 0x15b155ed}},
};

TEST(ThreeWay, PublishedVectorsInBothDirections) {
  for (const auto& v : kPublished) {
    // Only the first key word labels a failure; it differs across all four vectors (0, 6,
    // 0xdef01234, 0xd2f05b5e), so each failure stays identifiable.
    SCOPED_TRACE(v.key[0]);
    ThreeWayState st;
    three_way_set_key(&st, v.key);
    uint32_t block[3] = {v.plain[0], v.plain[1], v.plain[2]};
    three_way_encrypt_block(st, block);
    EXPECT_EQ(block[0], v.cipher[0]);
    EXPECT_EQ(block[1], v.cipher[1]);
    EXPECT_EQ(block[2], v.cipher[2]);
    three_way_decrypt_block(st, block);
    EXPECT_EQ(block[0], v.plain[0]);
    EXPECT_EQ(block[1], v.plain[1]);
    EXPECT_EQ(block[2], v.plain[2]);
  }
}

}  // namespace
}  // namespace corv
