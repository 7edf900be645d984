#include "shared/crypto/components/majority_lfsr.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

// A second, deliberately plain model of the generator: registers as arrays of
// bits (index = bit number), filled from the key bits in order.
class BitModel {
 public:
  explicit BitModel(const uint8_t key[8]) {
    std::vector<int> key_bits;
    for (int i = 0; i < 64; ++i) key_bits.push_back((key[i / 8] >> (i % 8)) & 1);
    r1_.assign(key_bits.begin(), key_bits.begin() + 19);
    r2_.assign(key_bits.begin() + 19, key_bits.begin() + 41);
    r3_.assign(key_bits.begin() + 41, key_bits.end());
  }

  int next_bit() {
    const int majority = r1_[9] + r2_[11] + r3_[11] >= 2 ? 1 : 0;
    if (r1_[9] == majority) step(r1_, {18, 17, 16, 13});
    if (r2_[11] == majority) step(r2_, {21, 20, 16, 12});
    if (r3_[11] == majority) step(r3_, {22, 21, 18, 17});
    return r1_[0] ^ r2_[0] ^ r3_[0];
  }

 private:
  static void step(std::vector<int>& reg, std::initializer_list<int> taps) {
    int feedback = 0;
    for (int t : taps) feedback ^= reg[t];
    for (size_t i = reg.size() - 1; i > 0; --i) reg[i] = reg[i - 1];
    reg[0] = feedback;
  }
  std::vector<int> r1_, r2_, r3_;
};

TEST(MajorityLfsr, KeystreamMatchesBitModelMostSignificantBitFirst) {
  const uint8_t keys[][8] = {
      {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
      {0xFF, 0x00, 0x80, 0x7F, 0x10, 0x00, 0x02, 0xC3},
  };
  for (const auto& key : keys) {
    MajorityLfsr regs = majority_lfsr_load(key);
    BitModel model(key);
    for (int i = 0; i < 200; ++i) {
      int expected = 0;
      for (int b = 0; b < 8; ++b) expected = (expected << 1) | model.next_bit();
      ASSERT_EQ(majority_lfsr_next_byte(&regs), expected) << "byte " << i;
    }
  }
}

// With an all-zero key the registers stay zero, so only the pad remains,
// repeating every 64 bytes.
TEST(MajorityLfsr, ZeroKeyLeavesOnlyThePad) {
  const uint8_t key[8] = {};
  uint8_t pad[64];
  for (int i = 0; i < 64; ++i) pad[i] = uint8_t(i * 37 + 1);
  std::vector<uint8_t> data(150, 0);
  majority_lfsr_apply(key, pad, data.data(), data.size());
  for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i], pad[i % 64]) << i;
}

}  // namespace
}  // namespace corv
