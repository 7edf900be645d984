// READ CD on the single-track model: the parts each flag combination returns,
// generated sync/header/subheader, EDC and parity checked by the slow
// reference routes, the early stop when the buffer is full, the 64 KiB cut
// and the failure codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "driver/image/layout_detecting/layout_detecting_source.h"
#include "shared/records/endian.h"
#include "tests/driver_image/shared_images.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/sector_reference.h"

namespace ondrel {
namespace {

using Bytes = std::vector<uint8_t>;
using corv::testing::reference_edc;
using corv::testing::rspc_syndromes_zero;

const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
// The Form 1 subheader the builder must write: the same four bytes twice.
const uint8_t kForm1Subheader[8] = {0, 0, 8, 0, 0, 0, 8, 0};

struct ReadResult {
  uint32_t code = 0;
  uint32_t sectors = 0;
  Bytes bytes;
};

// Calls read_sectors with a 16-byte 0xEE guard after `buffer_length` and trims the result to the
// reported byte count; `n` starts at 0xDEAD so a missing write fails the EXPECT_LE.
ReadResult read(ImageSource* s, uint32_t type, uint8_t flags, uint32_t lba, uint32_t count,
                uint32_t buffer_length = 200000) {
  Bytes buf(std::size_t(buffer_length) + 16, 0xEE);
  ReadResult r;
  uint32_t n = 0xDEAD;
  r.code = s->read_sectors(type, flags, lba, count, buf.data(), buffer_length, &r.sectors, &n);
  EXPECT_LE(n, buffer_length);
  for (std::size_t i = buffer_length; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xEE) << "wrote past the buffer";
  buf.resize(n);
  r.bytes = std::move(buf);
  return r;
}

// Checks a full 2352-byte sector built for LBA `lba` around `user`.
void expect_raw_sector(const uint8_t* s, uint32_t lba, bool mode2, const uint8_t* user) {
  EXPECT_EQ(0, std::memcmp(s, kSync, 12));
  // A sector's address in frames is its LBA plus 150, and each header field is BCD. Example: LBA
  // 20 gives 170 frames, so minute 0, second 2, frame 20, written as 0x00, 0x02, 0x20.
  const uint32_t f = lba + 150;
  const uint8_t header[4] = {uint8_t((f / 4500 / 10) << 4 | (f / 4500 % 10)),
                             uint8_t(((f % 4500) / 75 / 10) << 4 | ((f % 4500) / 75 % 10)),
                             uint8_t((f % 75 / 10) << 4 | (f % 75 % 10)), uint8_t(mode2 ? 2 : 1)};
  EXPECT_EQ(0, std::memcmp(s + 12, header, 4)) << "header of LBA " << lba;
  // Mode 2 Form 1 puts the subheader at 16, the user data at 24 and an EDC over bytes 16 to 2071
  // at 2072; Mode 1 puts the user data at 16, an EDC over bytes 0 to 2063 at 2064 and eight zero
  // bytes after it.
  if (mode2) {
    EXPECT_EQ(0, std::memcmp(s + 16, kForm1Subheader, 8));
    EXPECT_EQ(0, std::memcmp(s + 24, user, 2048));
    EXPECT_EQ(corv::load_le32(s + 2072), reference_edc(s + 16, 2056));
  } else {
    EXPECT_EQ(0, std::memcmp(s + 16, user, 2048));
    EXPECT_EQ(corv::load_le32(s + 2064), reference_edc(s, 2064));
    EXPECT_EQ(0, std::memcmp(s + 2068, "\0\0\0\0\0\0\0\0", 8));
  }
  // Zero syndromes show that the generated parity bytes agree with the rest of the sector, which
  // the memcmp checks do not cover.
  EXPECT_TRUE(rspc_syndromes_zero(s, mode2)) << "LBA " << lba;
}

// Each test writes a fresh 100-sector image and opens it, so tests that truncate or close it leave
// the others untouched.
class SingleTrackSectors : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = test::tiny_plain_image(100);
    path_ = dir_.file("t.iso");
    ASSERT_TRUE(corv::testing::write_file(path_, image_));
    source_ = new LayoutDetectingSource();
    ASSERT_EQ(source_->open(path_.c_str()), 0u);
  }
  void TearDown() override { source_->release(); }
  // User data of sector `lba` as kind 3 presents it (zeros below 16).
  Bytes user(uint32_t lba) const {
    if (lba < 16) return Bytes(2048, 0);
    // Above sector 15 the user data is the file's 2048 bytes at lba × 2048.
    return Bytes(image_.begin() + std::ptrdiff_t(lba) * 2048, image_.begin() + std::ptrdiff_t(lba + 1) * 2048);
  }

  corv::testing::TempDir dir_;
  std::string path_;
  Bytes image_;
  LayoutDetectingSource* source_ = nullptr;
};

// The sizes show the flag bits: 0x10 user data (2048), 0x20 header (4), 0x80 sync (12), 0x40
// subheader (8, none in Mode 1), 0x08 EDC/ECC (288 in Mode 1, 280 in Form 1), and 0x02 or 0x04
// append 294 bytes. Type 0 answers as Mode 1 here and type 4 as Mode 2 Form 1; no flags at all is
// a successful empty read.
TEST_F(SingleTrackSectors, FlagAndTypeCombinations) {
  const uint32_t lba = 20;
  const Bytes u = user(lba);
  struct Case {
    uint32_t type;
    uint8_t flags;
    uint32_t size;
    bool mode2;
    uint32_t user_at;  // offset of the user data in the answer, or ~0u
  } cases[] = {
      {0, 0x10, 2048, false, 0},
      {2, 0x10, 2048, false, 0},
      {4, 0x10, 2048, true, 0},
      {0, 0x30, 2052, false, 4},
      {0, 0xB0, 2064, false, 16},
      {0, 0x40, 0, false, ~0u},      // Mode 1 has no subheader
      {4, 0x70, 2060, true, 12},     // header, subheader, user data
      {0, 0x08, 288, false, ~0u},    // EDC/ECC alone
      {4, 0x08, 280, true, ~0u},
      {0, 0x18, 2336, false, 0},
      {4, 0x58, 2336, true, 8},
      {0, 0x12, 2048 + 294, false, 0},
      {0, 0x14, 2048 + 294, false, 0},
      {0, 0xFE, 2352 + 294, false, 16},
      {0, 0x00, 0, false, ~0u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " flags 0x" << std::hex << int(c.flags));
    const ReadResult r = read(source_, c.type, c.flags, lba, 1);
    ASSERT_EQ(r.code, 0u);
    ASSERT_EQ(r.bytes.size(), c.size);
    EXPECT_EQ(r.sectors, 1u);
    if (c.user_at != ~0u) {
      EXPECT_EQ(0, std::memcmp(r.bytes.data() + c.user_at, u.data(), 2048));
    }
    // Any C2 request adds a 294-byte block at the end, filled with zeros.
    if (c.flags & 0x06) {
      for (std::size_t i = c.size - 294; i < c.size; ++i) ASSERT_EQ(r.bytes[i], 0) << i;
    }
  }
  // The pieces agree with the full sector.
  const ReadResult full1 = read(source_, 0, 0xF8, lba, 1);
  ASSERT_EQ(full1.bytes.size(), 2352u);
  expect_raw_sector(full1.bytes.data(), lba, false, u.data());
  EXPECT_EQ(read(source_, 0, 0x08, lba, 1).bytes, Bytes(full1.bytes.begin() + 2064, full1.bytes.end()));
  const ReadResult full2 = read(source_, 4, 0xF8, lba, 1);
  ASSERT_EQ(full2.bytes.size(), 2352u);
  expect_raw_sector(full2.bytes.data(), lba, true, u.data());
  EXPECT_EQ(read(source_, 4, 0x08, lba, 1).bytes, Bytes(full2.bytes.begin() + 2072, full2.bytes.end()));
}

// Types 1, 3, 5, 6 and 7 get code 2 on this model. Ranges are checked against the 100 sectors: a
// read must end by LBA 100, LBA 0xFFFFFFFF with count 2 is refused even though the 32-bit sum
// wraps to 1, and a count of 0 succeeds even at LBA 100.
TEST_F(SingleTrackSectors, UnsupportedTypesAndRange) {
  for (uint32_t type : {1u, 3u, 5u, 6u, 7u}) EXPECT_EQ(read(source_, type, 0x10, 0, 1).code, 2u) << type;
  struct Case {
    uint32_t lba, count, code;
  } cases[] = {
      {99, 1, 0}, {99, 2, 3}, {100, 1, 3}, {0, 100, 0}, {0, 101, 3}, {0xFFFFFFFFu, 2, 3}, {100, 0, 0},
  };
  for (const auto& c : cases) {
    const ReadResult r = read(source_, 0, 0x10, c.lba, c.count, 1 << 20);
    EXPECT_EQ(r.code, c.code) << c.lba << "+" << c.count;
    if (c.code != 0) {
      EXPECT_TRUE(r.bytes.empty());
    }
  }
}

// Parts are copied whole: when the next part does not fit, the read stops, keeps what was written,
// counts only finished sectors and still returns code 0. At most 65536 bytes are used: 32
// user-data sectors, or 27 raw ones (63504 bytes) plus the 16-byte sync and header of the 28th,
// since its 2048 user bytes would pass 65536.
TEST_F(SingleTrackSectors, StopsWhenTheBufferIsFullAndCutsAt64KiB) {
  // Sync and header fit, the user data does not: success with 16 bytes.
  ReadResult r = read(source_, 0, 0xF8, 20, 1, 2000);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.bytes.size(), 16u);
  EXPECT_EQ(r.sectors, 0u);
  // Two whole sectors and the start of the third.
  r = read(source_, 0, 0xF8, 20, 5, 2 * 2352 + 100);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.sectors, 2u);
  ASSERT_EQ(r.bytes.size(), 2u * 2352 + 16);
  expect_raw_sector(r.bytes.data() + 2352, 21, false, user(21).data());
  // A larger buffer is used up to 65536 bytes only: 32 sectors of user data.
  r = read(source_, 0, 0x10, 16, 40, 100000);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.sectors, 32u);
  ASSERT_EQ(r.bytes.size(), 65536u);
  EXPECT_EQ(r.bytes, Bytes(image_.begin() + 16 * 2048, image_.begin() + 48 * 2048));
  // 27 raw sectors fit in 64 KiB.
  r = read(source_, 0, 0xF8, 10, 40, 100000);
  EXPECT_EQ(r.sectors, 27u);
  EXPECT_EQ(r.bytes.size(), 27u * 2352 + 16);
}

// After truncating to 50 × 2048 + 100 bytes, sector 49 is still whole but sector 50 holds only 100
// bytes; any read touching it fails with code 4 and returns nothing, raw reads too. A closed
// source answers code 1.
TEST_F(SingleTrackSectors, ShortUserDataReadAndClosedSource) {
  // The file shrinks after open: the sectors past its new end cannot be read.
  ASSERT_EQ(truncate(path_.c_str(), 50 * 2048 + 100), 0);
  ReadResult r = read(source_, 0, 0x10, 49, 1);
  EXPECT_EQ(r.code, 0u);
  r = read(source_, 0, 0x10, 48, 3);
  EXPECT_EQ(r.code, 4u);
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_EQ(read(source_, 0, 0xF8, 50, 1).code, 4u);
  source_->close();
  EXPECT_EQ(read(source_, 0, 0x10, 0, 1).code, 1u);
}

// Reads the real image in runs of 27 raw sectors, the most that fit the 65536-byte buffer, both as
// Mode 1 (type 0) and as Mode 2 Form 1 (type 4), and checks every sector.
TEST(SingleTrackSectorsOnIso, EveryRawSectorOfARealImage) {
  ASSERT_FALSE(test::iso_path().empty());
  const Bytes& iso = test::iso_bytes();
  auto* s = new LayoutDetectingSource();
  ASSERT_EQ(s->open(test::iso_path().c_str()), 0u);
  const uint32_t n = s->sector_count();
  for (uint32_t lba = 0; lba < n; lba += 27) {
    // The last run is shorter when the sector count is not a multiple of 27.
    const uint32_t count = std::min(27u, n - lba);
    for (uint32_t type : {0u, 4u}) {
      const ReadResult r = read(s, type, 0xF8, lba, count, 65536);
      ASSERT_EQ(r.code, 0u);
      ASSERT_EQ(r.bytes.size(), count * 2352u);
      for (uint32_t k = 0; k < count; ++k) {
        const uint32_t a = lba + k;
        Bytes u = a < 16 ? Bytes(2048, 0) : Bytes(iso.begin() + std::ptrdiff_t(a) * 2048, iso.begin() + std::ptrdiff_t(a + 1) * 2048);
        expect_raw_sector(r.bytes.data() + std::size_t(k) * 2352, a, type == 4, u.data());
      }
    }
  }
  s->release();
}

}  // namespace
}  // namespace ondrel
