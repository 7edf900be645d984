/*
 * Checks the RC5 block routines on 32-bit words: the paper's 12-round examples with 16-byte keys
 * in both directions, then a 10-round form with a 5-byte key and a non-zero last argument to
 * rc5_set_key. Blocks are loaded as two little-endian words, A and B, and written back as hex for
 * comparison.
 */
#include "shared/crypto/components/rc5.h"

#include <gtest/gtest.h>

#include "shared/records/endian.h"
#include "tests/crypto/hex.h"

namespace corv {
namespace {

using test::from_hex;
using test::to_hex;

struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// RC5-32/12/16 examples from Rivest's paper (each ciphertext is the next plaintext).
constexpr Vector kPublished[] = {
    {"00000000000000000000000000000000", "0000000000000000", "21a5dbee154b8f6d"},
    {"915f4619be41b2516355a50110a9ce91", "21a5dbee154b8f6d", "f7c013ac5b2b8952"},
    {"783348e75aeb0f2fd7b169bb8dc16787", "f7c013ac5b2b8952", "2f42b3b70369fc92"},
    {"dc49db1375a5584f6485b413b5f12baf", "2f42b3b70369fc92", "65c178b284d197cc"},
    {"5269f149d41ba0152497574d7f153125", "65c178b284d197cc", "eb44e415da319824"},
};

// Bytes 0..3 become A and bytes 4..7 become B, both little-endian, the byte order in which the
// published hex blocks are written.
std::string run(const Rc5State& st, const std::string& hex, bool encrypt) {
  auto bytes = from_hex(hex);
  uint32_t a = load_le32(&bytes[0]);
  uint32_t b = load_le32(&bytes[4]);
  encrypt ? rc5_encrypt_block(st, &a, &b) : rc5_decrypt_block(st, &a, &b);
  store_le32(&bytes[0], a);
  store_le32(&bytes[4], b);
  return to_hex(bytes);
}

TEST(Rc5, PublishedVectorsInBothDirections) {
  for (const auto& v : kPublished) {
    SCOPED_TRACE(v.key);
    const auto key = from_hex(v.key);
    Rc5State st;
    // 12 rounds with a constant of 0 is the RC5-32/12/16 form that the listed examples use.
    rc5_set_key(&st, key.data(), key.size(), 12, 0);
    EXPECT_EQ(run(st, v.plain, true), v.cipher);
    EXPECT_EQ(run(st, v.cipher, false), v.plain);
  }
}

// The cascade's form: 10 rounds, a 5-byte key, the half-round constant.
TEST(Rc5, TenRoundsWithHalfRoundConstantIsInvertible) {
  const auto key = from_hex("915f4619be");
  Rc5State st, plain_state;
  rc5_set_key(&st, key.data(), key.size(), 10, 0xA5A5F00F);
  rc5_set_key(&plain_state, key.data(), key.size(), 10, 0);
  const std::string encrypted = run(st, "0011223344556677", true);
  // The same key and round count without the constant must give a different ciphertext, so the
  // constant really enters the cipher.
  EXPECT_NE(encrypted, run(plain_state, "0011223344556677", true));
  EXPECT_EQ(run(st, encrypted, false), "0011223344556677");
}

}  // namespace
}  // namespace corv
