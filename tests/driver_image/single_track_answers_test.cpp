// The single-track model's MMC answers: READ TOC formats, disc and track
// information, capacity, on a 1000-sector image (a CD) and a DVD-sized one.
#include <gtest/gtest.h>

#include <vector>

#include "driver/image/layout_detecting/layout_detecting_source.h"
#include "tests/driver_image/shared_images.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel {
namespace {

using Bytes = std::vector<uint8_t>;

// Each test gets two freshly opened sources over files made once for the suite: a 1000-sector
// plain image and a 737280000-byte sparse file, which at 2048 bytes per sector is 360000 sectors.
class SingleTrackAnswers : public ::testing::Test {
 protected:
  // Runs once before any test, so the files outlive every SetUp/TearDown pair; TearDownTestSuite
  // deletes the directory object afterwards.
  static void SetUpTestSuite() {
    dir_ = new corv::testing::TempDir;
    ASSERT_TRUE(corv::testing::write_file(dir_->file("cd.iso"), test::tiny_plain_image(1000)));
    ASSERT_TRUE(corv::testing::make_sparse_file(dir_->file("dvd.iso"), 737280000, test::tiny_plain_image(18)));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // The DVD source must report itself as large; DvdRefusesTheFullTocOnly depends on that.
  void SetUp() override {
    cd_ = new LayoutDetectingSource();
    dvd_ = new LayoutDetectingSource();
    ASSERT_EQ(cd_->open(dir_->file("cd.iso").c_str()), 0u);
    ASSERT_EQ(dvd_->open(dir_->file("dvd.iso").c_str()), 0u);
    ASSERT_EQ(cd_->sector_count(), 1000u);
    ASSERT_TRUE(dvd_->large_image());
  }
  void TearDown() override {
    // release() runs here even when a test has already called close() on the source.
    cd_->release();
    dvd_->release();
  }

  // Runs read_toc with a large buffer; returns the bytes, or {code} when the
  // code is not 0 (marked by a size of 1).
  static Bytes toc(ImageSource* s, bool msf, uint8_t start, uint8_t format, uint32_t* code,
                   uint32_t length = 1024) {
    // One sentinel byte past `length` catches any write beyond the stated buffer size.
    Bytes buf(length + 1, 0xEE);
    // A starting value other than 0 makes a missing write to `out` show up in the check below.
    uint32_t out = 0xDEAD;
    *code = s->read_toc(msf, start, format, buf.data(), length, &out);
    EXPECT_LE(out, length);
    EXPECT_EQ(buf[length], 0xEE) << "wrote past the length";
    // On a non-zero code the result is emptied, so callers see the failure only through `code`.
    buf.resize(*code == 0 ? out : 0);
    return buf;
  }

  static corv::testing::TempDir* dir_;
  LayoutDetectingSource* cd_ = nullptr;
  LayoutDetectingSource* dvd_ = nullptr;
};
corv::testing::TempDir* SingleTrackAnswers::dir_ = nullptr;

// Format 0 in MSF puts track 1 at 0:2:0 (LBA 0 plus 150 frames) and the lead-out 0xAA at 0:15:25,
// since 1000 + 150 = 1150 frames = 15 × 75 + 25; in LBA form the lead-out is 0x03E8 = 1000. The
// length 0x12 = 18 is 2 header bytes plus two 8-byte descriptors. Format 2 gives 0x2E = 46 = 2 +
// four 11-byte entries (A0, A1, A2, track 1), with A2 holding the same 0:15:25.
TEST_F(SingleTrackAnswers, ReadTocFormats) {
  struct Case {
    const char* what;
    bool msf;
    uint8_t start, format;
    Bytes expected;
  } cases[] = {
      {"format 0, MSF", true, 0, 0,
       {0x00, 0x12, 1, 1, 0x00, 0x14, 0x01, 0x00, 0, 0, 2, 0, 0x00, 0x14, 0xAA, 0x00, 0, 0, 0x0F, 0x19}},
      {"format 0, LBA", false, 1, 0,
       {0x00, 0x12, 1, 1, 0x00, 0x14, 0x01, 0x00, 0, 0, 0, 0, 0x00, 0x14, 0xAA, 0x00, 0, 0, 0x03, 0xE8}},
      {"format 0 from track 2: lead-out only", true, 2, 0,
       {0x00, 0x0A, 1, 1, 0x00, 0x14, 0xAA, 0x00, 0, 0, 0x0F, 0x19}},
      {"format 0 from track 0xAA", false, 0xAA, 0, {0x00, 0x0A, 1, 1, 0x00, 0x14, 0xAA, 0x00, 0, 0, 0x03, 0xE8}},
      {"format 0 from track 0xAB: header only", true, 0xAB, 0, {0x00, 0x02, 1, 1}},
      {"format 1, MSF", true, 0, 1, {0x00, 0x0A, 1, 1, 0x00, 0x14, 0x01, 0x00, 0, 0, 2, 0}},
      {"format 1, LBA", false, 0, 1, {0x00, 0x0A, 1, 1, 0x00, 0x14, 0x01, 0x00, 0, 0, 0, 0}},
      {"format 2", false, 0, 2, {0x00, 0x2E, 1, 1,
                                 1, 0x14, 0, 0xA0, 0, 0, 0, 0, 1, 0, 0,
                                 1, 0x14, 0, 0xA1, 0, 0, 0, 0, 1, 0, 0,
                                 1, 0x14, 0, 0xA2, 0, 0, 0, 0, 0, 0x0F, 0x19,
                                 1, 0x14, 0, 0x01, 0, 0, 0, 0, 0, 2, 0}},
      {"format 5", false, 0, 5, {0x00, 0x02, 0x01, 0x01}},
  };
  for (const auto& c : cases) {
    // Starting from 99 shows that read_toc really writes the success code.
    uint32_t code = 99;
    EXPECT_EQ(toc(cd_, c.msf, c.start, c.format, &code), c.expected) << c.what;
    EXPECT_EQ(code, 0u) << c.what;
  }
  // Formats other than 0, 1, 2 and 5 are refused with code 3.
  for (uint8_t format : {3, 4, 6, 15}) {
    uint32_t code = 0;
    toc(cd_, true, 0, format, &code);
    EXPECT_EQ(code, 3u) << int(format);
  }
}

// With room for only 6 bytes the answer is cut to 6, yet its length field still says 0x12, the
// size of the full answer; a zero-length buffer gives an empty answer and still code 0.
TEST_F(SingleTrackAnswers, ReadTocTruncatesButKeepsTheFullLength) {
  uint32_t code = 0;
  const Bytes six = toc(cd_, true, 0, 0, &code, 6);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(six, (Bytes{0x00, 0x12, 1, 1, 0x00, 0x14}));
  EXPECT_TRUE(toc(cd_, true, 0, 2, &code, 0).empty());
  EXPECT_EQ(code, 0u);
}

// For the large image only format 2 is refused; format 0 from track 2 still returns the lead-out,
// 737280000 / 2048 = 360000 = 0x00057E40.
TEST_F(SingleTrackAnswers, DvdRefusesTheFullTocOnly) {
  uint32_t code = 0;
  toc(dvd_, true, 0, 2, &code);
  EXPECT_EQ(code, 3u);
  const Bytes lead_out = toc(dvd_, false, 2, 0, &code);
  EXPECT_EQ(code, 0u);
  // Lead-out at LBA 360000.
  EXPECT_EQ(lead_out, (Bytes{0x00, 0x0A, 1, 1, 0x00, 0x14, 0xAA, 0x00, 0x00, 0x05, 0x7E, 0x40}));
}

// The CD and DVD answers differ only at byte 8 and bytes 16 to 23; the buffer is reused, so the
// DVD call must overwrite all 34 bytes for the comparison to pass. A 33-byte buffer is refused
// with code 1.
TEST_F(SingleTrackAnswers, DiscInformationForCdAndDvd) {
  Bytes buf(34);
  uint32_t out = 0;
  ASSERT_EQ(cd_->read_disc_info(buf.data(), 34, &out), 0u);
  EXPECT_EQ(out, 34u);
  Bytes expected(34, 0);
  expected[1] = 0x20;
  expected[2] = 0x0E;
  expected[3] = expected[4] = expected[5] = expected[6] = 1;
  expected[7] = 0x20;
  for (int i = 16; i < 24; ++i) expected[i] = 0xFF;
  EXPECT_EQ(buf, expected);
  ASSERT_EQ(dvd_->read_disc_info(buf.data(), 34, &out), 0u);
  expected[8] = 0xFF;
  for (int i = 16; i < 24; ++i) expected[i] = 0;
  EXPECT_EQ(buf, expected);
  EXPECT_EQ(cd_->read_disc_info(buf.data(), 33, &out), 1u);
}

// Type 0 takes an LBA (0 to 999 of the 1000 sectors), type 1 a track number and type 2 a session
// number, where only 1 is valid; type 3 is always refused. Every accepted lookup yields the same
// 34-byte answer for the single track.
TEST_F(SingleTrackAnswers, TrackInformationLookups) {
  struct Case {
    uint8_t type;
    uint32_t address;
    bool ok;
  } cases[] = {
      {0, 0, true}, {0, 999, true}, {0, 1000, false}, {1, 1, true}, {1, 0, false}, {1, 2, false},
      {2, 1, true}, {2, 2, false},  {3, 1, false},
  };
  for (const auto& c : cases) {
    Bytes buf(34, 0xEE);
    uint32_t out = 0;
    const uint32_t code = cd_->read_track_info(c.type, c.address, buf.data(), 34, &out);
    EXPECT_EQ(code == 0, c.ok) << int(c.type) << "/" << c.address;
    if (!c.ok) continue;
    Bytes expected(34, 0);
    expected[1] = 0x20;
    expected[2] = 1;
    expected[3] = 1;
    expected[5] = 0x04;
    expected[6] = 0x01;
    expected[26] = 0x03;  // track size 1000
    expected[27] = 0xE8;
    EXPECT_EQ(buf, expected);
    EXPECT_EQ(out, 34u);
  }
  Bytes small(33);
  uint32_t out = 0;
  EXPECT_EQ(cd_->read_track_info(0, 0, small.data(), 33, &out), 1u);
}

// The capacity answer holds the last LBA, 0x3E7 = 999, then 0x800 = 2048 as block length; fewer
// than 8 bytes gives code 1. After close() every query fails, read_capacity with code 1.
TEST_F(SingleTrackAnswers, CapacityAndClosedSource) {
  uint8_t cap[8];
  ASSERT_EQ(cd_->read_capacity(cap, 8), 0u);
  EXPECT_EQ(Bytes(cap, cap + 8), (Bytes{0, 0, 0x03, 0xE7, 0, 0, 0x08, 0x00}));
  EXPECT_EQ(cd_->read_capacity(cap, 7), 1u);
  cd_->close();
  uint32_t out = 0;
  uint8_t buf[64];
  EXPECT_EQ(cd_->read_capacity(cap, 8), 1u);
  EXPECT_NE(cd_->read_toc(true, 0, 0, buf, 64, &out), 0u);
  EXPECT_NE(cd_->read_disc_info(buf, 64, &out), 0u);
  EXPECT_NE(cd_->read_track_info(0, 0, buf, 64, &out), 0u);
}

}  // namespace
}  // namespace ondrel
