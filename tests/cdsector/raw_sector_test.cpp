// The ECMA-130 sector builder, checked by independent routes: the EDC against
// a bit-by-bit CRC, the parity by recomputing the P and Q syndromes directly
// over GF(2^8), the header against hand-made BCD addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "shared/cdsector/raw_sector.h"
#include "shared/records/endian.h"
#include "tests/support/sector_reference.h"

namespace cds = corv::cdsector;
using corv::testing::reference_edc;
using corv::testing::rspc_syndromes_zero;

namespace {

std::vector<uint8_t> random_bytes(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};

}  // namespace

TEST(CdSectorEdc, MatchesBitwiseReferenceForAnyLengthAndContinues) {
  const auto data = random_bytes(2400, 1);
  for (std::size_t len : {0u, 1u, 7u, 8u, 9u, 63u, 2056u, 2064u, 2332u, 2400u}) {
    EXPECT_EQ(cds::compute_edc(data.data(), len), reference_edc(data.data(), len)) << "length " << len;
  }
  // A running value continues over split input.
  const uint32_t head = cds::compute_edc(data.data(), 1001);
  EXPECT_EQ(cds::compute_edc(data.data() + 1001, 1063, head), reference_edc(data.data(), 2064));
  // A single set bit gives the reflected polynomial's shifted image, so a
  // zero result for non-zero data would show an empty table.
  const uint8_t one = 1;
  EXPECT_NE(cds::compute_edc(&one, 1), 0u);
}

TEST(CdSectorHeader, BcdAddressOfLba) {
  struct Case {
    int32_t lba;
    uint8_t min, sec, frame;
  } cases[] = {
      {0, 0x00, 0x02, 0x00},      // 150 frames = 00:02:00
      {-150, 0x00, 0x00, 0x00},   // start of the pregap
      {1000, 0x00, 0x15, 0x25},   // 1150 frames = 00:15:25
      {74, 0x00, 0x02, 0x74},     // 224 frames = 00:02:74
      {359849, 0x79, 0x59, 0x74}, // 359999 frames = 79:59:74
      {449849, 0x99, 0x59, 0x74}, // 99:59:74
  };
  for (const auto& c : cases) {
    uint8_t h[4];
    cds::write_header(h, c.lba, 2);
    EXPECT_EQ(h[0], c.min) << c.lba;
    EXPECT_EQ(h[1], c.sec) << c.lba;
    EXPECT_EQ(h[2], c.frame) << c.lba;
    EXPECT_EQ(h[3], 2);
  }
}

TEST(CdSectorEncode, Mode1SectorLayoutEdcAndParity) {
  for (uint32_t seed = 0; seed < 4; ++seed) {
    const auto user = random_bytes(2048, 100 + seed);
    uint8_t s[2352];
    std::memset(s, 0xCC, sizeof s);
    const int32_t lba = int32_t(seed * 12345);
    cds::encode_mode1(s, lba, user.data());
    EXPECT_EQ(0, std::memcmp(s, kSync, 12));
    uint8_t header[4];
    cds::write_header(header, lba, 1);
    EXPECT_EQ(0, std::memcmp(s + 12, header, 4));
    EXPECT_EQ(0, std::memcmp(s + 16, user.data(), 2048));
    EXPECT_EQ(corv::load_le32(s + 2064), reference_edc(s, 2064));
    for (int i = 2068; i < 2076; ++i) EXPECT_EQ(s[i], 0) << i;
    EXPECT_TRUE(rspc_syndromes_zero(s, false));
    // The check can fail: one changed byte anywhere in the coded area shows.
    for (std::size_t at : {12u, 500u, 2075u, 2100u, 2351u}) {
      uint8_t bad[2352];
      std::memcpy(bad, s, sizeof bad);
      bad[at] ^= 0x01;
      EXPECT_FALSE(rspc_syndromes_zero(bad, false)) << at;
    }
  }
}

TEST(CdSectorEncode, Mode2Form1ParityIgnoresTheHeader) {
  const auto user = random_bytes(2048, 7);
  const uint8_t subheader[8] = {1, 2, 0x08, 0, 1, 2, 0x08, 0};
  uint8_t a[2352], b[2352];
  cds::encode_mode2_form1(a, 10, subheader, user.data());
  cds::encode_mode2_form1(b, 20000, subheader, user.data());
  EXPECT_EQ(0, std::memcmp(a + 16, subheader, 8));
  EXPECT_EQ(0, std::memcmp(a + 24, user.data(), 2048));
  EXPECT_EQ(a[15], 2);
  EXPECT_EQ(corv::load_le32(a + 2072), reference_edc(a + 16, 2056));
  EXPECT_TRUE(rspc_syndromes_zero(a, true));
  EXPECT_FALSE(rspc_syndromes_zero(a, false));
  // Same content at another address: same EDC and parity, other header.
  EXPECT_NE(0, std::memcmp(a + 12, b + 12, 4));
  EXPECT_EQ(0, std::memcmp(a + 16, b + 16, 2352 - 16));
  // The default subheader.
  cds::encode_mode2_form1(a, 0, nullptr, user.data());
  const uint8_t expected[8] = {0, 0, 0x08, 0, 0, 0, 0x08, 0};
  EXPECT_EQ(0, std::memcmp(a + 16, expected, 8));
}

TEST(CdSectorEncode, Mode2Form2HasEdcAndNoParity) {
  const auto user = random_bytes(2324, 9);
  uint8_t s[2352];
  cds::encode_mode2_form2(s, 5, nullptr, user.data());
  const uint8_t expected[8] = {0, 0, 0x28, 0, 0, 0, 0x28, 0};
  EXPECT_EQ(0, std::memcmp(s + 16, expected, 8));
  EXPECT_EQ(0, std::memcmp(s + 24, user.data(), 2324));
  EXPECT_EQ(corv::load_le32(s + 2348), reference_edc(s + 16, 2332));
}

TEST(CdSectorEncode, AllZeroUserDataStillGetsCorrectParity) {
  // Zero data exercises the zero lanes of the parity builder; the EDC of a
  // Mode 1 sector is still non-zero because of the sync and header.
  const std::vector<uint8_t> zeros(2048, 0);
  uint8_t s[2352];
  cds::encode_mode1(s, 0, zeros.data());
  EXPECT_NE(corv::load_le32(s + 2064), 0u);
  EXPECT_EQ(corv::load_le32(s + 2064), reference_edc(s, 2064));
  EXPECT_TRUE(rspc_syndromes_zero(s, false));
  const std::vector<uint8_t> ones(2048, 0xFF);
  cds::encode_mode2_form1(s, 77, nullptr, ones.data());
  EXPECT_TRUE(rspc_syndromes_zero(s, true));
}
