// The drive readers of the image library against a stand-in drive: the run
// cache, the drive's raw stream in groups, and the disc layout a drive gives.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "shared/cdsector/raw_sector.h"
#include "tests/imaging/stand_in_disc.h"
#include "tray/imagelib/opener/create_image_file.h"
#include "tray/imagelib/rawcd/drive_names.h"
#include "tray/imagelib/rawcd/zell_raw_cd.h"
#include "tray/imagelib/rawcd/zell_raw_cd_cache.h"
#include "tray/imagelib/rawcd/zell_raw_cd_image_file.h"

namespace corv::imaging_test {
namespace {

constexpr uint32_t kRaw = 2352;

TEST(RunCache, FillsOnlyWhatItLacksAndKeepsItsBounds) {
  std::vector<std::pair<uint32_t, uint32_t>> fills;
  ZellRAWCDCache cache([&](uint32_t first, uint32_t count, uint8_t* out) {
    fills.emplace_back(first, count);
    for (uint32_t i = 0; i < count; ++i) std::memset(out + std::size_t(i) * kRaw, int((first + i) & 0xFF), kRaw);
    return true;
  });
  std::vector<uint8_t> buffer(30 * kRaw);
  ASSERT_EQ(cache.Get(10, 5, buffer.data()), 5u);  // fills 10..14
  ASSERT_EQ(cache.Get(8, 10, buffer.data()), 10u);  // has 10..14: fills 8..9 and 15..17
  EXPECT_EQ(fills, (std::vector<std::pair<uint32_t, uint32_t>>{{10, 5}, {8, 2}, {15, 3}}));
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(buffer[std::size_t(i) * kRaw + 7], uint8_t(8 + i)) << i;

  // A run of 9 MiB is never kept.
  const std::size_t before = cache.RunCount();
  cache.Insert(100, std::vector<uint8_t>(9u << 20));
  EXPECT_EQ(cache.RunCount(), before);
  // The byte capacity drops the oldest runs first.
  cache.Clear();
  const uint32_t big = uint32_t(ZellRAWCDCache::kCapacity / kRaw / 2);  // sectors in half the capacity
  cache.Insert(0, std::vector<uint8_t>(std::size_t(big) * kRaw));
  cache.Insert(big, std::vector<uint8_t>(std::size_t(big) * kRaw));
  cache.Insert(2 * big, std::vector<uint8_t>(std::size_t(big) * kRaw));
  EXPECT_EQ(cache.RunStarts(), (std::vector<uint32_t>{2 * big, big}));
  EXPECT_LE(cache.BytesInUse(), ZellRAWCDCache::kCapacity);
  // The run count never reaches 1024: the oldest goes first.
  cache.Clear();
  for (uint32_t i = 0; i < 1030; ++i) cache.Insert(i, std::vector<uint8_t>(kRaw));
  EXPECT_EQ(cache.RunCount(), ZellRAWCDCache::kMaxRuns - 1);
  EXPECT_EQ(cache.RunStarts().front(), 1029u);
  EXPECT_EQ(cache.RunStarts().back(), 1029u - (ZellRAWCDCache::kMaxRuns - 2));
}

TEST(DriveStream, ReadsInGroupsOfTheTransferAndZeroFillsFailedGroups) {
  const std::vector<uint8_t> raw = mode1_sectors(12);
  StandInDisc disc(raw, {{4, 1, 0, 12}});
  disc.failing = {5};
  ZellRAWCD stream;
  ASSERT_TRUE(stream.AttachDrive(&disc, 4 * kRaw));
  EXPECT_EQ(stream.Size(), 12u * kRaw);
  std::vector<uint8_t> got(10 * kRaw, 0xEE);
  ASSERT_EQ(stream.Read(got.data(), 1, got.size()), got.size());
  EXPECT_EQ(disc.raw_reads, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}, {4, 4}, {8, 2}}));
  // The group whose READ CD failed is read again sector by sector with
  // READ (10): the readable sectors come back, the unreadable one as a Mode 1
  // sector with zero user data.
  std::vector<uint8_t> expected(raw.begin(), raw.begin() + 10 * kRaw);
  const std::vector<uint8_t> zero(2048, 0);
  cdsector::encode_mode1(expected.data() + 5 * kRaw, 5, zero.data());
  EXPECT_EQ(got, expected);

  // A partial sector at each end; the sectors come from the cache now.
  disc.raw_reads.clear();
  stream.Seek(100, kSeekStart);
  std::vector<uint8_t> part(kRaw + 50);
  ASSERT_EQ(stream.Read(part.data(), 1, part.size()), part.size());
  EXPECT_TRUE(std::equal(part.begin(), part.end(), raw.begin() + 100));
  EXPECT_TRUE(disc.raw_reads.empty());
  // At the end the read is cut, never past it.
  stream.Seek(-10, kSeekEnd);
  EXPECT_EQ(stream.Read(part.data(), 1, part.size()), 10u);
}

TEST(DriveStream, WithoutRawReadingWrapsUserDataIntoMode1Sectors) {
  const std::vector<uint8_t> raw = mode1_sectors(6);
  StandInDisc disc(raw, {{4, 1, 0, 6}});
  disc.cd_read_feature = false;
  disc.failing = {3};
  ZellRAWCD stream;
  ASSERT_TRUE(stream.AttachDrive(&disc, 27 * kRaw));
  EXPECT_FALSE(stream.RawReading());
  std::vector<uint8_t> got(6 * kRaw);
  ASSERT_EQ(stream.Read(got.data(), 1, got.size()), got.size());
  // The stand-in's sectors are Mode 1 made by the same builder, so the
  // wrapped sectors equal them, the unreadable one with zero user data.
  for (uint32_t lba = 0; lba < 6; ++lba) {
    SCOPED_TRACE(lba);
    std::vector<uint8_t> expected(raw.begin() + lba * kRaw, raw.begin() + (lba + 1) * kRaw);
    if (lba == 3) {
      const std::vector<uint8_t> zero(2048, 0);
      cdsector::encode_mode1(expected.data(), 3, zero.data());
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin() + lba * kRaw));
  }
}

// A data track of 30 sectors and an audio track of 20 behind a 5-sector gap.
std::vector<uint8_t> data_and_audio(std::vector<StandInTrack>* tracks) {
  std::vector<uint8_t> raw = mode1_sectors(30);
  for (uint32_t i = 0; i < 25 * kRaw; ++i) raw.push_back(uint8_t(i * 31 + 5));  // gap and audio samples
  *tracks = {{4, 1, 0, 30}, {0, 0, 35, 20}};
  return raw;
}

TEST(DriveLayout, TracksFromFullTocOrDiscInformation) {
  for (const bool full_toc : {true, false}) {
    SCOPED_TRACE(full_toc ? "full TOC" : "disc and track information");
    std::vector<StandInTrack> tracks;
    std::vector<uint8_t> raw = data_and_audio(&tracks);
    StandInDisc disc(std::move(raw), tracks);
    disc.cd_read_feature = full_toc;  // without CD Read the full TOC is not asked for
    std::vector<ZELL_TRACK_STRUCTURE> entries;
    ASSERT_TRUE(BuildDriveLayoutEntries(disc, &entries));
    std::vector<ZELL_TRACK_STRUCTURE> found;
    for (const ZELL_TRACK_STRUCTURE& e : entries)
      if (e.is_track_point()) found.push_back(e);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].start_frames, 150);
    EXPECT_EQ(found[0].length, 30u);
    EXPECT_EQ(found[0].track_mode, 1);
    EXPECT_EQ(found[0].pregap, 150u);
    EXPECT_EQ(found[0].file_offset, 0u);
    EXPECT_TRUE(found[0].is_data());
    EXPECT_EQ(found[1].start_frames, 185);
    EXPECT_FALSE(found[1].is_data());
    EXPECT_EQ(found[1].length, 20u);
    EXPECT_EQ(found[1].pregap, 3u) << "the gap to track 1's end, less 2";
    EXPECT_EQ(found[1].file_offset, 35u * kRaw);
    EXPECT_EQ(found[1].stride, kRaw);
  }
}

TEST(DriveLayout, ModeFifteenIsDecidedByTheSectorHeader) {
  std::vector<uint8_t> raw = mode1_sectors(20);
  raw[15] = 2;  // header mode byte of sector 0
  StandInDisc disc(raw, {{4, 15, 0, 20}});
  std::vector<ZELL_TRACK_STRUCTURE> entries;
  ASSERT_TRUE(BuildDriveLayoutEntries(disc, &entries));
  for (const ZELL_TRACK_STRUCTURE& e : entries)
    if (e.point == 1) {
      EXPECT_EQ(e.track_mode, 2);
    }
}

// A drive opens through the classifying opener by its name, and reads as a
// 2048-byte image of its first data track.
TEST(DriveLayout, DriveNameOpensLikeAnImageFile) {
  std::vector<StandInTrack> tracks;
  const std::vector<uint8_t> raw = data_and_audio(&tracks);
  SetDriveNameOpener([&](std::string_view name, uint32_t* transfer) -> std::unique_ptr<RawCdDrive> {
    if (name != "stand-in") return nullptr;
    *transfer = 27 * kRaw;
    return std::make_unique<StandInDisc>(raw, tracks);
  });
  const std::string path = MakeDriveName("stand-in");
  std::unique_ptr<ZellFile> image(CreateImageFile(path.c_str(), 0));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Kind(), ImageKind::kRawCDImage);
  ASSERT_TRUE(image->Open(path.c_str(), "rb"));
  std::vector<uint8_t> got(30 * 2048);
  ASSERT_EQ(image->Read(got.data(), got.size()), got.size());
  for (uint32_t lba = 0; lba < 30; ++lba)
    ASSERT_EQ(std::memcmp(got.data() + lba * 2048, raw.data() + lba * kRaw + 16, 2048), 0) << lba;
  image->Close();

  std::unique_ptr<ZellFile> missing(CreateImageFile("?*\\nothing", 0));
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->Open("?*\\nothing", "rb"));
  SetDriveNameOpener(nullptr);
}

TEST(DriveLayout, NoDiscNoImage) {
  StandInDisc disc(mode1_sectors(4), {{4, 1, 0, 4}});
  disc.present = false;
  ZellRawCDImageFile image;
  EXPECT_FALSE(image.OpenDevice(&disc, 65536));
  EXPECT_FALSE(image.OpenDevice(nullptr, 65536));
}

}  // namespace
}  // namespace corv::imaging_test
