/*
 * Checks the DES component. des_set_key builds DesSchedules from an 8-byte key, and
 * des_encrypt_groups and des_decrypt_groups transform a given count of whole 8-byte groups in
 * place. The tests cover known answers, indifference to parity bits, untouched trailing bytes and
 * agreement with openssl's ECB DES. Encryption is followed by decryption wherever the test can
 * check that the input comes back.
 */
#include "shared/crypto/des.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/crypto/hex.h"
#include "tests/crypto/openssl_ecb.h"

namespace corv {
namespace {

using test::from_hex;
using test::to_hex;

struct DesVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Known answers of the standard's validation tests (variable plaintext,
// variable key, substitution table) and the two classic worked examples.
constexpr DesVector kKnownAnswers[] = {
    {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
    {"0101010101010101", "2000000000000000", "2e8653104f3834ea"},
    {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    {"4001010101010101", "0000000000000000", "0eec1487dd8c26d5"},
    {"7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
    {"0131d9619dc1376e", "5cd54ca83def57da", "7a389d10354bd271"},
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},  // "Now is t"
};

TEST(Des, KnownAnswersBothDirections) {
  for (const auto& v : kKnownAnswers) {
    SCOPED_TRACE(v.key);
    DesSchedules schedules;
    // The from_hex temporary lives only until the end of this statement, so des_set_key has to
    // read the key bytes within the call.
    des_set_key(&schedules, from_hex(v.key).data());
    std::vector<uint8_t> block = from_hex(v.plain);
    des_encrypt_groups(schedules, block.data(), 1);
    EXPECT_EQ(to_hex(block), v.cipher);
    des_decrypt_groups(schedules, block.data(), 1);
    EXPECT_EQ(to_hex(block), v.plain);
  }
}

TEST(Des, ParityBitsOfTheKeyAreIgnored) {
  std::vector<uint8_t> key = from_hex("133457799bbcdff1");
  // Flipping the lowest bit of every byte changes only the DES parity bits, so the cipher must
  // equal the known answer for key 133457799bbcdff1.
  for (auto& byte : key) byte ^= 0x01;
  DesSchedules schedules;
  des_set_key(&schedules, key.data());
  std::vector<uint8_t> block = from_hex("0123456789abcdef");
  des_encrypt_groups(schedules, block.data(), 1);
  EXPECT_EQ(to_hex(block), "85e813540f0ab405");
}

TEST(Des, BytesAfterTheLastWholeGroupAreNotTouched) {
  DesSchedules schedules;
  des_set_key(&schedules, from_hex("0123456789abcdef").data());
  // Two identical groups and five spare bytes: in ECB both groups give the same cipher, and the
  // five bytes must come back unchanged.
  std::vector<uint8_t> buffer = from_hex("4e6f7720697320744e6f772069732074a1b2c3d4e5");
  des_encrypt_groups(schedules, buffer.data(), 2);
  EXPECT_EQ(to_hex(buffer), "3fa40e8a984d48153fa40e8a984d4815a1b2c3d4e5");
  des_decrypt_groups(schedules, buffer.data(), 2);
  EXPECT_EQ(to_hex(buffer), "4e6f7720697320744e6f772069732074a1b2c3d4e5");
  // A group count of zero must leave the buffer unchanged.
  des_encrypt_groups(schedules, buffer.data(), 0);
  EXPECT_EQ(to_hex(buffer), "4e6f7720697320744e6f772069732074a1b2c3d4e5");
}

// Random keys and multi-group buffers against openssl's DES, both ways.
TEST(Des, AgreesWithOpenssl) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 4; ++round) {
    std::vector<uint8_t> key(8);
    // Rounds use 8, 48, 88 and 128 bytes, that is 1, 6, 11 and 16 groups.
    std::vector<uint8_t> data(8 * (1 + round * 5));
    for (auto& b : key) b = uint8_t(rng());
    for (auto& b : data) b = uint8_t(rng());
    SCOPED_TRACE(to_hex(key));

    std::vector<uint8_t> expected;
    ASSERT_TRUE(test::openssl_ecb("des-ecb", key, data, false, &expected))
        << "openssl enc -des-ecb with the legacy provider failed";
    DesSchedules schedules;
    des_set_key(&schedules, key.data());
    std::vector<uint8_t> ours = data;
    des_encrypt_groups(schedules, ours.data(), ours.size() / 8);
    EXPECT_EQ(to_hex(ours), to_hex(expected));

    std::vector<uint8_t> decrypted;
    // Decrypting the random data directly with both implementations tests decryption on its own,
    // independent of the encryption result.
    ASSERT_TRUE(test::openssl_ecb("des-ecb", key, data, true, &decrypted));
    ours = data;
    des_decrypt_groups(schedules, ours.data(), ours.size() / 8);
    EXPECT_EQ(to_hex(ours), to_hex(decrypted));
  }
}

}  // namespace
}  // namespace corv
