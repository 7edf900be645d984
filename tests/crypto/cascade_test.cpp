#include "shared/crypto/cascade.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "shared/crypto/cascade_constants.h"
#include "shared/crypto/components/seal.h"
#include "shared/records/endian.h"
#include "tests/crypto/hex.h"

namespace corv {
namespace {

using test::to_hex;

constexpr uint32_t kComponentBits[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

CascadeParams params_with(uint32_t mask) {
  CascadeParams params{};
  params.mask = mask;
  for (int i = 0; i < 32; ++i) params.key[i] = uint8_t(0xA0 + 7 * i);
  return params;
}

CascadeContextPtr make_context(uint32_t mask) {
  CascadeContextPtr ctx(cascade_create());
  if (ctx) cascade_init(ctx.get(), params_with(mask));
  return ctx;
}

std::vector<uint8_t> random_bytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = uint8_t(rng());
  return bytes;
}

// Every mask, every payload length 0..100: decrypt undoes encrypt, nothing at
// or after byte 8 * groups changes (16 guard bytes follow the payload), mask 0
// changes nothing, and any other mask changes the payload when some component
// has a whole unit to work on.
TEST(Cascade, RoundTripForEveryMaskAndLength) {
  constexpr size_t kGuard = 16;
  for (uint32_t mask = 0; mask < 256; ++mask) {
    CascadeContextPtr ctx = make_context(mask);
    ASSERT_TRUE(ctx);
    for (size_t length = 0; length <= 100; ++length) {
      SCOPED_TRACE(testing::Message() << "mask " << mask << " length " << length);
      const size_t groups = length / 8;
      const std::vector<uint8_t> original = random_bytes(length + kGuard, uint32_t(mask * 1000 + length));
      std::vector<uint8_t> buffer = original;

      cascade_encrypt(ctx.get(), buffer.data(), groups);
      const std::vector<uint8_t> tail(original.begin() + long(8 * groups), original.end());
      ASSERT_EQ(std::vector<uint8_t>(buffer.begin() + long(8 * groups), buffer.end()), tail);
      const bool some_unit = mask > 1 ? groups > 0 : 8 * groups >= 12;
      if (mask == 0 || !some_unit) {
        ASSERT_EQ(buffer, original);
      } else {
        ASSERT_NE(buffer, original);
      }

      cascade_decrypt(ctx.get(), buffer.data(), groups);
      ASSERT_EQ(buffer, original);
    }
  }
}

// Each component alone changes every one of its units in a 64-byte payload:
// every 8-byte group, or for 3-Way each of the five whole 12-byte blocks (the
// last 4 bytes are no block and stay as they were).
TEST(Cascade, EachComponentChangesEveryUnit) {
  const std::vector<uint8_t> original = random_bytes(64, 5);
  for (uint32_t bit : kComponentBits) {
    SCOPED_TRACE(bit);
    CascadeContextPtr ctx = make_context(bit);
    std::vector<uint8_t> buffer = original;
    cascade_encrypt(ctx.get(), buffer.data(), 8);
    const size_t unit = bit == 0x01 ? 12 : 8;
    for (size_t at = 0; at + unit <= 64; at += unit) {
      EXPECT_NE(std::vector<uint8_t>(buffer.begin() + long(at), buffer.begin() + long(at + unit)),
                std::vector<uint8_t>(original.begin() + long(at), original.begin() + long(at + unit)))
          << "unit at " << at;
    }
    if (bit == 0x01) {
      EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 60, buffer.end()),
                std::vector<uint8_t>(original.begin() + 60, original.end()));
    }
  }
}

// 20 bytes make 2 groups, and 16 bytes hold one 12-byte 3-Way block: bytes 12
// to 19 stay as they were.
TEST(Cascade, ThreeWayWorksOnWholeBlocksOfTheGroups) {
  CascadeContextPtr ctx = make_context(0x01);
  const std::vector<uint8_t> original = random_bytes(20, 9);
  std::vector<uint8_t> buffer = original;
  cascade_encrypt(ctx.get(), buffer.data(), 20 / 8);
  EXPECT_NE(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 12),
            std::vector<uint8_t>(original.begin(), original.begin() + 12));
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 12, buffer.end()),
            std::vector<uint8_t>(original.begin() + 12, original.end()));
}

// All eight together equal the components one after the other in the order
// 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01.
TEST(Cascade, EncryptionAppliesComponentsInTheDefinedOrder) {
  const std::vector<uint8_t> original = random_bytes(48, 11);
  std::vector<uint8_t> all = original;
  cascade_encrypt(make_context(0xFF).get(), all.data(), 6);

  std::vector<uint8_t> stepwise = original;
  for (uint32_t bit : {0x02u, 0x04u, 0x08u, 0x10u, 0x20u, 0x40u, 0x80u, 0x01u}) {
    cascade_encrypt(make_context(bit).get(), stepwise.data(), 6);
  }
  EXPECT_EQ(to_hex(all), to_hex(stepwise));
}

// The keystream components start over at every call: the same context gives
// the same output twice, and a shorter payload is a prefix of a longer one.
TEST(Cascade, KeystreamsRestartAtEveryCall) {
  CascadeContextPtr ctx = make_context(0x02 | 0x80);
  const std::vector<uint8_t> original = random_bytes(96, 13);
  std::vector<uint8_t> first = original, second = original, shorter = original;
  cascade_encrypt(ctx.get(), first.data(), 12);
  cascade_encrypt(ctx.get(), second.data(), 12);
  cascade_encrypt(ctx.get(), shorter.data(), 5);
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 40),
            std::vector<uint8_t>(shorter.begin(), shorter.begin() + 40));
}

// SEAL's keystream for payloads beyond one index (1024 words) continues with
// index 1, 2, ...; payload words are little-endian.
TEST(Cascade, SealKeystreamContinuesWithTheNextIndex) {
  const CascadeParams params = params_with(0x80);
  SealTables tables;
  seal_set_key(&tables, params.key, cascade_constants::kSealRoundConstants);
  std::vector<uint32_t> keystream(3 * kSealWordsPerIndex);
  for (uint32_t n = 0; n < 3; ++n) seal_generate(tables, n, &keystream[n * kSealWordsPerIndex]);

  const size_t groups = 1300;  // 2600 words: indices 0, 1 and part of 2
  std::vector<uint8_t> buffer(8 * groups, 0);
  CascadeContextPtr ctx = make_context(0x80);
  cascade_encrypt(ctx.get(), buffer.data(), groups);
  for (size_t w = 0; w < 2 * groups; ++w) ASSERT_EQ(load_le32(&buffer[4 * w]), keystream[w]) << "word " << w;
}

// After destroy the context encrypts nothing (mask 0); initialising it again,
// with the same or another mask, works as on a fresh context.
TEST(Cascade, DestroyThenInitAgain) {
  const std::vector<uint8_t> original = random_bytes(40, 17);
  std::vector<uint8_t> fresh_full = original, fresh_rc5 = original;
  cascade_encrypt(make_context(0xFF).get(), fresh_full.data(), 5);
  cascade_encrypt(make_context(0x40).get(), fresh_rc5.data(), 5);

  CascadeContextPtr ctx = make_context(0xFF);
  cascade_destroy(ctx.get());
  std::vector<uint8_t> buffer = original;
  cascade_encrypt(ctx.get(), buffer.data(), 5);
  EXPECT_EQ(buffer, original);

  cascade_init(ctx.get(), params_with(0xFF));
  cascade_encrypt(ctx.get(), buffer.data(), 5);
  EXPECT_EQ(buffer, fresh_full);

  cascade_destroy(ctx.get());
  cascade_init(ctx.get(), params_with(0x40));
  buffer = original;
  cascade_encrypt(ctx.get(), buffer.data(), 5);
  EXPECT_EQ(buffer, fresh_rc5);
}

}  // namespace
}  // namespace corv
