// The NRG stream a UIF image of a disc is made from, read from a stand-in
// drive: track 1's pregap lies before logical block 0 and must never cost
// the real sectors after it.
#include <cstring>

#include <gtest/gtest.h>

#include "tests/imaging/stand_in_disc.h"
#include "tray/app/imaging/nrg_layout_stream.h"
#include "tray/imagelib/rawcd/zell_raw_cd_image_file.h"

namespace corv::app {
namespace {

constexpr uint32_t kRaw = 2352;

TEST(NrgLayoutStream, SectorsAfterBlockZeroSurviveAReadStartingInTrackOnesPregap) {
  const std::vector<uint8_t> raw = imaging_test::mode1_sectors(60);  // no sector is zero
  imaging_test::StandInDisc disc(raw, {{4, 1, 0, 60}});
  std::vector<ZELL_TRACK_STRUCTURE> entries;
  ASSERT_TRUE(BuildDriveLayoutEntries(disc, &entries));
  const std::vector<uint8_t> tail = {'T', 'A', 'I', 'L'};
  NrgLayoutStream stream(disc, entries, 60, 27 * kRaw, tail);
  ASSERT_EQ(stream.size(), (150 + 60) * uint64_t(kRaw) + 4);

  // One request over the whole pregap and well into the disc.
  std::vector<uint8_t> got(180 * kRaw, 0xEE);
  ASSERT_EQ(stream.read(got.data(), 0, uint32_t(got.size())), got.size());
  EXPECT_TRUE(std::all_of(got.begin(), got.begin() + 150 * kRaw, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(got.begin() + 150 * kRaw, got.end(), raw.begin()))
      << "sectors from block 0 on are the disc's";
  for (const auto& [lba, count] : disc.raw_reads) EXPECT_LT(lba, 60u) << "no read before block 0";

  // A failed piece is zeros, its neighbours are read; the tail follows.
  disc.failing = {40};
  disc.raw_reads.clear();
  NrgLayoutStream again(disc, entries, 60, 27 * kRaw, tail);
  std::vector<uint8_t> all(again.size());
  ASSERT_EQ(again.read(all.data(), 0, uint32_t(all.size())), all.size());
  const std::size_t base = 150 * kRaw;
  EXPECT_TRUE(std::equal(all.begin() + base, all.begin() + base + 27 * kRaw, raw.begin()));
  EXPECT_TRUE(std::all_of(all.begin() + base + 27 * kRaw, all.begin() + base + 54 * kRaw,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(all.begin() + base + 54 * kRaw, all.begin() + base + 60 * kRaw, raw.begin() + 54 * kRaw));
  EXPECT_EQ(std::vector<uint8_t>(all.end() - 4, all.end()), tail);
}

}  // namespace
}  // namespace corv::app
