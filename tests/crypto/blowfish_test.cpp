/*
 * Tests the Blowfish component. Keys are set with blowfish_set_key and a BlowfishVariant, then
 * 8-byte blocks pass through blowfish_encrypt_block and blowfish_decrypt_block as two 32-bit
 * halves. A default variant must reproduce the published vectors and openssl's output, while
 * signed key packing and the two variant constants are checked against them. encrypt_published
 * splits bytes into big-endian halves, so results compare byte for byte with those references.
 */
#include "shared/crypto/components/blowfish.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "shared/records/endian.h"
#include "tests/crypto/hex.h"
#include "tests/crypto/openssl_ecb.h"

namespace corv {
namespace {

using test::from_hex;
using test::to_hex;

// Enciphers 8-byte groups as the published cipher reads them (big-endian halves).
std::vector<uint8_t> encrypt_published(const BlowfishState& st, std::vector<uint8_t> data) {
  // Only whole 8-byte groups are enciphered; a trailing partial group is returned unchanged.
  for (size_t at = 0; at + 8 <= data.size(); at += 8) {
    uint32_t l = load_be32(&data[at]);
    uint32_t r = load_be32(&data[at + 4]);
    blowfish_encrypt_block(st, &l, &r);
    store_be32(&data[at], l);
    store_be32(&data[at + 4], r);
  }
  return data;
}

struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Schneier's published Blowfish vectors (8-byte keys).
constexpr Vector kPublished[] = {
    {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
    {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
    {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
    {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
    {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
    {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
    {"1f1f1f1f0e0e0e0e", "0123456789abcdef", "a790795108ea3cae"},
};

TEST(Blowfish, PublishedVectorsInBothDirections) {
  for (const auto& v : kPublished) {
    SCOPED_TRACE(v.key);
    const std::vector<uint8_t> key = from_hex(v.key);
    BlowfishState st;
    // A value-initialised variant must behave as the published cipher for these vectors to pass.
    blowfish_set_key(&st, key.data(), key.size(), BlowfishVariant{});
    const std::vector<uint8_t> plain = from_hex(v.plain);
    uint32_t l = load_be32(&plain[0]);
    uint32_t r = load_be32(&plain[4]);
    blowfish_encrypt_block(st, &l, &r);
    uint8_t out[8];
    store_be32(out, l);
    store_be32(out + 4, r);
    EXPECT_EQ(to_hex(out, 8), v.cipher);
    // Decryption starts from the cipher halves still held in l and r, so it must restore the
    // plaintext exactly.
    blowfish_decrypt_block(st, &l, &r);
    store_be32(out, l);
    store_be32(out + 4, r);
    EXPECT_EQ(to_hex(out, 8), v.plain);
  }
}

// Signed packing changes nothing while every key byte is below 0x80.
TEST(Blowfish, SignedKeyPackingMatchesPublishedForLowKeyBytes) {
  for (const auto& v : kPublished) {
    const std::vector<uint8_t> key = from_hex(v.key);
    bool all_low = true;
    // Keys with any byte of 0x80 or above, such as ffffffffffffffff, are skipped, because signed
    // packing changes their key words.
    for (uint8_t b : key) all_low = all_low && b < 0x80;
    if (!all_low) continue;
    SCOPED_TRACE(v.key);
    BlowfishVariant variant;
    variant.signed_key_bytes = true;
    BlowfishState st;
    blowfish_set_key(&st, key.data(), key.size(), variant);
    EXPECT_EQ(to_hex(encrypt_published(st, from_hex(v.plain))), v.cipher);
  }
}

// A 16-byte key with distinct bytes against openssl's Blowfish.
TEST(Blowfish, SixteenByteKeyAgreesWithOpenssl) {
  // The fixed seed gives the same key and data on every run; 40 bytes are five whole groups with
  // no partial one.
  std::mt19937 rng(77);
  std::vector<uint8_t> key(16);
  std::vector<uint8_t> data(40);
  for (auto& b : key) b = uint8_t(rng());
  for (auto& b : data) b = uint8_t(rng());
  std::vector<uint8_t> expected;
  // The false argument selects encryption, matching the call below; the DES test passes true for
  // decryption.
  ASSERT_TRUE(test::openssl_ecb("bf-ecb", key, data, false, &expected))
      << "openssl enc -bf-ecb with the legacy provider failed";
  BlowfishState st;
  blowfish_set_key(&st, key.data(), key.size(), BlowfishVariant{});
  EXPECT_EQ(to_hex(encrypt_published(st, data)), to_hex(expected));
}

// With signed packing a byte of 0x80 or more sets every higher bit of its key
// word: the key below packs into the words FF902233 44556677 FFFFFFA0 10203040,
// which the published cipher (openssl) reads from exactly those bytes.
TEST(Blowfish, SignedKeyPackingSetsTheHigherBitsOfTheWord) {
  // In each word the earlier bytes are the higher bits, so the bytes 01 02 03 a0 become ff ff ff
  // a0, while 44 55 66 77, which has no high byte, stays unchanged.
  const std::vector<uint8_t> key = from_hex("0090223344556677010203a010203040");
  const std::vector<uint8_t> packed = from_hex("ff90223344556677ffffffa010203040");
  const std::vector<uint8_t> data = from_hex("0123456789abcdeffedcba9876543210");
  std::vector<uint8_t> expected;
  // openssl gets the already packed bytes as its key, which is the key that signed packing must
  // yield from the unpacked one.
  ASSERT_TRUE(test::openssl_ecb("bf-ecb", packed, data, false, &expected));
  BlowfishVariant variant;
  variant.signed_key_bytes = true;
  BlowfishState st;
  blowfish_set_key(&st, key.data(), key.size(), variant);
  EXPECT_EQ(to_hex(encrypt_published(st, data)), to_hex(expected));
}

// Each XOR constant changes the cipher, and decryption stays the inverse.
TEST(Blowfish, RoundConstantsChangeTheCipherAndStayInvertible) {
  const std::vector<uint8_t> key = from_hex("0123456789abcdef0011223344556677");
  BlowfishState published;
  blowfish_set_key(&published, key.data(), key.size(), BlowfishVariant{});
  // Each variant sets one constant to a nonzero value and leaves the other zero, with signed
  // packing off, so each constant is tested alone.
  const BlowfishVariant variants[] = {{0x00ABCDEF, 0, false}, {0, 0x12345678, false}};
  for (const auto& variant : variants) {
    BlowfishState st;
    blowfish_set_key(&st, key.data(), key.size(), variant);
    uint32_t l = 0x01234567, r = 0x89ABCDEF;
    uint32_t pl = l, pr = r;
    blowfish_encrypt_block(st, &l, &r);
    blowfish_encrypt_block(published, &pl, &pr);
    // It is enough for one of the two halves to differ for the cipher to count as changed.
    EXPECT_TRUE(l != pl || r != pr);
    blowfish_decrypt_block(st, &l, &r);
    EXPECT_EQ(l, 0x01234567u);
    EXPECT_EQ(r, 0x89ABCDEFu);
  }
}

}  // namespace
}  // namespace corv
