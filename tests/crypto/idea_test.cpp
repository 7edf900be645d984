/*
 * Checks the IDEA block routines against the standard validation set in both directions, and
 * checks what idea_set_key's last argument does to the 52 encryption subkeys. Each hex block is
 * loaded as four big-endian 16-bit words, passed through one cipher call, stored back and returned
 * as lowercase hex, so results compare as strings with the table.
 */
#include "shared/crypto/components/idea.h"

#include <gtest/gtest.h>

#include "shared/records/endian.h"
#include "tests/crypto/hex.h"

namespace corv {
namespace {

using test::from_hex;
using test::to_hex;

// One validation triple as hex text: a 16-byte key, then an 8-byte plaintext and its ciphertext.
struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// The standard IDEA validation set (key and block as big-endian 16-bit words).
constexpr Vector kPublished[] = {
    {"00010002000300040005000600070008", "0000000100020003", "11fbed2b01986de5"},
    {"00010002000300040005000600070008", "0102030405060708", "540e5fea18c2f8b1"},
    {"00010002000300040005000600070008", "0019324b647d96af", "9f0a0ab6e10ced78"},
    {"00010002000300040005000600070008", "f5202d5b9c671b08", "cf18fd7355e2c5c5"},
    {"00010002000300040005000600070008", "fae6d2beaa96826e", "85df52005608193d"},
    {"00010002000300040005000600070008", "0a141e28323c4650", "2f7de750212fb734"},
    {"00010002000300040005000600070008", "050a0f14191e2328", "7b7314925de59c09"},
    {"0005000a000f00140019001e00230028", "0102030405060708", "3ec04780beff6e20"},
    {"3a984e2000195db32ee501c8c47cea60", "0102030405060708", "97bcd8200780da86"},
    {"006400c8012c019001f4025802bc0320", "05320a6414c819fa", "65be87e7a2538aed"},
    {"9d4075c103bc322afb03e7be6ab30006", "0808080808080808", "f5db1ac45e5ef9f9"},
};

// Runs one block through st in the chosen direction; the hex must hold at least 8 bytes, since
// four 16-bit words are loaded from it.
std::string run(const IdeaState& st, const std::string& hex, bool encrypt) {
  auto bytes = from_hex(hex);
  uint16_t block[4];
  for (int i = 0; i < 4; ++i) block[i] = load_be16(&bytes[2 * i]);
  encrypt ? idea_encrypt_block(st, block) : idea_decrypt_block(st, block);
  for (int i = 0; i < 4; ++i) store_be16(&bytes[2 * i], block[i]);
  return to_hex(bytes);
}

TEST(Idea, PublishedVectorsInBothDirections) {
  for (const auto& v : kPublished) {
    SCOPED_TRACE(std::string(v.key) + " " + v.plain);
    IdeaState st;
    // A constant of 0 gives the schedule the published vectors need, because XOR with 0 leaves
    // every subkey unchanged.
    idea_set_key(&st, from_hex(v.key).data(), 0);
    EXPECT_EQ(run(st, v.plain, true), v.cipher);
    EXPECT_EQ(run(st, v.cipher, false), v.plain);
  }
}

// The XOR constant applies to the 44 derived subkeys only: the first eight are
// the key words themselves.
TEST(Idea, SubkeyConstantSparesTheKeyWordsAndStaysInvertible) {
  const auto key = from_hex("3a984e2000195db32ee501c8c47cea60");
  IdeaState plain_state, st;
  idea_set_key(&plain_state, key.data(), 0);
  idea_set_key(&st, key.data(), 0x5A5A);
  // Walks all 52 subkeys: indices 0..7 must equal the unchanged key words, and 8..51 must equal
  // the plain subkey XOR 0x5A5A; streaming i names the index that fails.
  for (int i = 0; i < 52; ++i) {
    EXPECT_EQ(st.encrypt[i], i < 8 ? plain_state.encrypt[i] : uint16_t(plain_state.encrypt[i] ^ 0x5A5A)) << i;
  }
  const std::string encrypted = run(st, "0102030405060708", true);
  // This is the published ciphertext for this key and block, so the constant must change the
  // result while decryption with the same state still restores the plaintext.
  EXPECT_NE(encrypted, "97bcd8200780da86");
  EXPECT_EQ(run(st, encrypted, false), "0102030405060708");
}

}  // namespace
}  // namespace corv
