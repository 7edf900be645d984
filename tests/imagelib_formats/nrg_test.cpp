// NRG images: BuildNrgTrackTable's request field by field, ZellNRGImageFile's
// stream and layout, and the images both refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "shared/records/endian.h"
#include "tests/imagelib_formats/reader_check.h"
#include "tests/imagelib_formats/request_check.h"
#include "tests/imagelib_formats/temp_folder.h"
#include "tests/support/nrg_fixture.h"
#include "tray/imagelib/nrg/build_nrg_track_table.h"
#include "tray/imagelib/nrg/zell_nrg_image_file.h"

namespace corv::testing {
namespace {

// Offset of the data of the n-th chunk called `id` (n from 0), walking the
// fixture's chain; 0 when there is none.
std::size_t ChunkData(const NrgImage& image, const char* id, int n = 0) {
  // Every chunk has an 8-byte header: a 4-byte id, then a big-endian 32-bit size. The next chunk
  // starts at at + 8 + size. The walk stops at END!, or when a header would run past the buffer.
  // It then records a test failure and returns 0.
  std::size_t at = image.first_chunk;
  while (at + 8 <= image.bytes.size()) {
    const uint32_t size = load_be32(image.bytes.data() + at + 4);
    // n is decremented only when the id matches. With n = 1, the first match turns n to 0 and the
    // walk goes on; the second match returns.
    if (std::memcmp(image.bytes.data() + at, id, 4) == 0 && n-- == 0) return at + 8;
    if (std::memcmp(image.bytes.data() + at, "END!", 4) == 0) break;
    at += 8 + size;
  }
  ADD_FAILURE() << "no chunk " << id;
  return 0;
}

// Offset of the cue point of `track_bcd` with `index` in the first CUEX chunk.
std::size_t CuePoint(const NrgImage& image, uint8_t track_bcd, uint8_t index) {
  // The CUEX size is read back from the chunk header, 4 bytes before its data. Cue points are 8
  // bytes each: byte 1 holds the BCD track number and the low nibble of byte 2 holds the index.
  const std::size_t data = ChunkData(image, "CUEX");
  const uint32_t size = load_be32(image.bytes.data() + data - 4);
  for (std::size_t p = data; p < data + size; p += 8)
    if (image.bytes[p + 1] == track_bcd && (image.bytes[p + 2] & 0x0F) == index) return p;
  ADD_FAILURE() << "no cue point";
  return 0;
}

// Every Write goes to disc.nrg, so a loop overwrites the previous image.
class NrgTest : public ::testing::Test {
 protected:
  std::string Write(const NrgImage& image) {
    const std::string path = folder_.file("disc.nrg");
    WriteFile(path, image.bytes);
    return path;
  }
  TempFolder folder_;
};

// Mixed-mode disc: track 1 Mode 1 (20 sectors, its 150-sector pregap stored),
// tracks 2 and 3 audio (6 and 5 sectors, 2-sector pregaps); lead-out at LBA 35.
const std::vector<ExpectedEntry> kMixedModeAt2048 = {
    {1, 0x10, 0xA0, 1, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
    {1, 0x10, 0xA1, 3, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
    {1, 0x10, 0xA2, 0, 2, 35, 15, 0, 0, 2352, 2352, "none", 0},
    {1, 0x14, 1, 0, 2, 0, 1, 20, 150 * 2048, 2048, 2048, "mode1/2048", 0},
    {1, 0x10, 2, 0, 2, 22, 15, 6, 170 * 2048 + 2 * 2352, 2352, 2352, "audio", 0},
    {1, 0x10, 3, 0, 2, 30, 15, 5, 170 * 2048 + 10 * 2352, 2352, 2352, "audio", 0},
};

// NRG keeps data and description in one file, so both paths are the image path. Track 1 sits at
// 150 * 2048 because its 150-sector pregap is stored. Track 2 starts after 150 + 20 = 170 sectors
// of 2048 bytes and its own 2-sector audio pregap. Track 3 adds 2 + 6 + 2 = 10 audio sectors. Here
// A0 to A2 carry 0x10, unlike the MDS table.
TEST_F(NrgTest, DiscAtOnceMixedModeGivesLeadInEntriesAndTracksFromCueAndDaoChunks) {
  const std::string path = Write(BuildDaoNrg(MixedModeDisc()));
  const auto request = BuildNrgTrackTable(path.c_str());
  ASSERT_TRUE(request);
  const DecodedRequest r = Decode(*request);
  EXPECT_EQ(r.data_path, path);
  EXPECT_EQ(r.descriptor_path, path);
  ExpectEntries(r.entries, kMixedModeAt2048);
}

// Cue points that hold times instead of LBAs must lead to exactly the same entries.
TEST_F(NrgTest, CuePointsCarryingTimesGiveTheSameTable) {
  NrgOptions options;
  options.times_in_cue_points = true;
  const std::string path = Write(BuildDaoNrg(MixedModeDisc(), options));
  const auto request = BuildNrgTrackTable(path.c_str());
  ASSERT_TRUE(request);
  ExpectEntries(Decode(*request).entries, kMixedModeAt2048);
}

// At 2448 bytes a sector, each data sector holds 2352 main bytes plus 96 more, and the stored
// pregap uses the same stride: track 1 is at 150 * 2448. Track 2 follows 170 such sectors plus its
// 2 audio pregap sectors at 2352.
TEST_F(NrgTest, RawSectorsWithSubchannelKeepTheirStrideAndUseTheRawLayout) {
  NrgOptions options;
  options.data_sector_size = 2448;
  const std::string path = Write(BuildDaoNrg(MixedModeDisc(), options));
  const auto request = BuildNrgTrackTable(path.c_str());
  ASSERT_TRUE(request);
  const std::vector<ZVX_TRACK_STRUCTURE> e = Decode(*request).entries;
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[3].stride, 2448u);
  EXPECT_EQ(e[3].main_sector_size, 2352u);
  EXPECT_EQ(e[3].track_mode, 1);
  EXPECT_EQ(e[3].file_offset, 150u * 2448);
  EXPECT_EQ(e[3].length, 20u);
  EXPECT_EQ(SectorLayoutName(e[3]), "mode1/2352");
  EXPECT_EQ(e[4].file_offset, 170u * 2448 + 2 * 2352);
}

// Sessions are numbered in the order of the CUEX/DAOX pairs. Session 2's lead-in entries take 0x14
// from its data track, while session 1's keep 0x10.
TEST_F(NrgTest, TwoCueAndDaoPairsGiveTwoSessionsNumberedOn) {
  const std::string path = Write(BuildDaoNrg(TwoSessionDisc()));
  const auto request = BuildNrgTrackTable(path.c_str());
  ASSERT_TRUE(request);
  // Session 2's track 3: index 00 at LBA 58 (30 sectors after session 1's
  // lead-out at 28), index 01 at 60, 12 sectors; its lead-out at LBA 72.
  const uint64_t track3 = 170 * 2048 + 8 * 2352 + 2 * 2048;
  ExpectEntries(Decode(*request).entries,
                {
                    {1, 0x10, 0xA0, 1, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                    {1, 0x10, 0xA1, 2, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                    {1, 0x10, 0xA2, 0, 2, 28, 15, 0, 0, 2352, 2352, "none", 0},
                    {1, 0x14, 1, 0, 2, 0, 1, 20, 150 * 2048, 2048, 2048, "mode1/2048", 0},
                    {1, 0x10, 2, 0, 2, 22, 15, 6, 170 * 2048 + 2 * 2352, 2352, 2352, "audio", 0},
                    {2, 0x14, 0xA0, 3, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                    {2, 0x14, 0xA1, 3, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                    {2, 0x14, 0xA2, 0, 2, 72, 15, 0, 0, 2352, 2352, "none", 0},
                    {2, 0x14, 3, 0, 2, 60, 1, 12, track3, 2048, 2048, "mode1/2048", 0},
                });
}

// A track-at-once image yields one Mode 1 track of 40 sectors at file offset 0, since no pregap is
// stored. Its lead-out is at LBA 40, and all lead-in entries take the data track's 0x14.
TEST_F(NrgTest, TrackAtOnceImageGivesOneMode1TrackFromOffsetZero) {
  const std::string path = Write(BuildEtn2Nrg(40));
  const auto request = BuildNrgTrackTable(path.c_str());
  ASSERT_TRUE(request);
  ExpectEntries(Decode(*request).entries,
                {
                    {1, 0x14, 0xA0, 1, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                    {1, 0x14, 0xA1, 1, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                    {1, 0x14, 0xA2, 0, 2, 40, 15, 0, 0, 2352, 2352, "none", 0},
                    {1, 0x14, 1, 0, 2, 0, 1, 40, 0, 2048, 2048, "mode1/2048", 0},
                });
}

// 70 one-sector audio tracks give 3 + 70 = 73 entries. The cue points hold track numbers in BCD
// (70 is stored as 0x70), while the table holds binary 70. Track 70 starts at LBA 69, and 69 + 150
// = 219 frames = 2 * 75 + 69, which is 00:02:69.
TEST_F(NrgTest, SeventyTracksWithBcdTrackNumbersBuild) {
  FixtureDisc disc;
  disc.sessions.resize(1);
  for (int i = 0; i < 70; ++i) disc.sessions[0].tracks.push_back({TrackKind::kAudio, 1, i == 0 ? 150u : 0u});
  const std::string path = Write(BuildDaoNrg(disc));
  const auto request = BuildNrgTrackTable(path.c_str());
  ASSERT_TRUE(request);
  const std::vector<ZVX_TRACK_STRUCTURE> e = Decode(*request).entries;
  ASSERT_EQ(e.size(), 73u);
  EXPECT_EQ(e[1].pmin, 70);
  EXPECT_EQ(e[72].point, 70);
  EXPECT_EQ(e[72].psec, 2);  // track 70 starts at LBA 69: 00:02:69
  EXPECT_EQ(e[72].pframe, 69);
}

// A2's address is 35 + 150 = 185 and track 2's is 22 + 150 = 172. The data track keeps its
// 2048-byte stride and 20-sector length.
TEST_F(NrgTest, ReaderStreamsTheDataTrackAndKeepsPregapsAndTimes) {
  const std::string path = Write(BuildDaoNrg(MixedModeDisc()));
  ZellNRGImageFile image;
  ASSERT_TRUE(image.Open(path.c_str(), "rb"));
  EXPECT_EQ(image.Kind(), ImageKind::kNRG);
  ExpectUserDataInStream(image, 0, 20);

  const LayoutPaths paths = AdoptedPaths(image);
  EXPECT_EQ(paths.data, path);
  EXPECT_EQ(paths.description, path);
  const std::vector<ZELL_TRACK_STRUCTURE> e = AdoptedEntries(image);
  ASSERT_EQ(e.size(), 6u);
  // Pregaps from the index 00 cue points: 150 before LBA 0, then 2 and 2.
  EXPECT_EQ(e[3].pregap, 150u);
  EXPECT_EQ(e[4].pregap, 2u);
  EXPECT_EQ(e[5].pregap, 2u);
  EXPECT_EQ(e[0].pregap, 150u);
  EXPECT_EQ(e[4].address_frames(), 172u);
  EXPECT_EQ(e[2].address_frames(), 185u);
  EXPECT_EQ(e[3].length, 20u);
  EXPECT_EQ(e[3].stride, 2048u);
}

TEST_F(NrgTest, ReaderStreamsBothSessionsAndTrackAtOnceImages) {
  {
    SCOPED_TRACE("two sessions");
    const std::string path = Write(BuildDaoNrg(TwoSessionDisc()));
    ZellNRGImageFile image;
    ASSERT_TRUE(image.Open(path.c_str(), "rb"));
    ExpectUserDataInStream(image, 0, 20);
    ExpectUserDataInStream(image, 60, 12);
  }
  {
    SCOPED_TRACE("track at once");
    const std::string path = Write(BuildEtn2Nrg(40));
    ZellNRGImageFile image;
    ASSERT_TRUE(image.Open(path.c_str(), "rb"));
    ExpectUserDataInStream(image, 0, 40);
    std::vector<uint8_t> past(10);
    // The 40 sectors were already read, so a further Read returns 0 bytes.
    EXPECT_EQ(image.Read(past.data(), past.size()), 0u);  // the stream ends with the track
  }
}

// daox_entry skips the DAOX chunk's 22-byte header and then 42 bytes per track entry, counting
// tracks from 1. The file's last 12 bytes form the footer, and its last 8 hold the 64-bit position
// of the first chunk. Written as ~0, that position reads as -1 when signed. The case labels name
// the field each offset reaches.
TEST_F(NrgTest, BuilderAndReaderRefuseDamagedImages) {
  using Damage = std::function<void(NrgImage&)>;
  const auto daox_entry = [](NrgImage& im, int track) { return ChunkData(im, "DAOX") + 22 + 42 * (track - 1); };
  const auto set_be32 = [](NrgImage& im, std::size_t at, uint32_t v) { store_be32(im.bytes.data() + at, v); };
  const auto set_be64 = [](NrgImage& im, std::size_t at, uint64_t v) { store_be64(im.bytes.data() + at, v); };
  const struct {
    const char* what;
    Damage damage;
  } cases[] = {
      {"version-1 footer", [](NrgImage& im) { std::memcpy(im.bytes.data() + im.bytes.size() - 12, "NERO", 4); }},
      {"file shorter than a footer", [](NrgImage& im) { im.bytes.resize(11); }},
      {"first chunk beyond the file",
       [&](NrgImage& im) { set_be64(im, im.bytes.size() - 8, im.bytes.size() + 100); }},
      {"first chunk at a negative position", [&](NrgImage& im) { set_be64(im, im.bytes.size() - 8, ~0ull); }},
      {"chain running off the end",
       [&](NrgImage& im) {
         // END! is renamed to an unknown id with size 1000, so the walk can only continue past the
         // end of the file.
         const std::size_t end = ChunkData(im, "END!") - 8;
         std::memcpy(im.bytes.data() + end, "ZZZZ", 4);
         set_be32(im, end + 4, 1000);
       }},
      {"chunk above 64 KiB", [&](NrgImage& im) { set_be32(im, ChunkData(im, "CUEX") - 4, 65537); }},
      {"DAOX below 22 bytes", [&](NrgImage& im) { set_be32(im, ChunkData(im, "DAOX") - 4, 21); }},
      {"DAOX last track below first", [&](NrgImage& im) { im.bytes[ChunkData(im, "DAOX") + 21] = 0; }},
      {"track numbers out of sequence", [&](NrgImage& im) { im.bytes[CuePoint(im, 0x02, 1) + 1] = 0x03; }},
      {"session without tracks",
       [&](NrgImage& im) {
         // Byte 2 of each track's index 01 cue point is cleared, leaving the session with no track
         // start.
         for (uint8_t t : {0x01, 0x02, 0x03}) im.bytes[CuePoint(im, t, 1) + 2] = 0x00;
       }},
      {"DAOX entry for a track without cue point",
       [&](NrgImage& im) {
         // Bytes 20 and 21 of the DAOX data are changed so its track range runs from 4 to 6,
         // tracks that have no cue points.
         im.bytes[ChunkData(im, "DAOX") + 20] = 4;
         im.bytes[ChunkData(im, "DAOX") + 21] = 6;
       }},
      {"DAOX entry for a lead-in point",
       [&](NrgImage& im) {
         im.bytes[ChunkData(im, "DAOX") + 20] = 0xA0;
         im.bytes[ChunkData(im, "DAOX") + 21] = 0xA2;
       }},
      {"unknown sector mode", [&](NrgImage& im) { im.bytes[daox_entry(im, 2) + 14] = 0x10; }},
      {"track without DAOX entry", [&](NrgImage& im) { im.bytes[ChunkData(im, "DAOX") + 21] = 1; }},
      {"track starting at the end of the file",
       [&](NrgImage& im) {
         // Both 64-bit offsets in track 3's entry are set to the file size, so the track has no
         // bytes left to read.
         const std::size_t e = daox_entry(im, 3);
         set_be64(im, e + 26, im.bytes.size());
         set_be64(im, e + 34, im.bytes.size());
       }},
      {"sector size that does not fit the mode",
       [&](NrgImage& im) { store_be16(im.bytes.data() + daox_entry(im, 1) + 12, 2336); }},
      {"sector size 0", [&](NrgImage& im) { store_be16(im.bytes.data() + daox_entry(im, 1) + 12, 0); }},
      {"track ending before it starts",
       [&](NrgImage& im) { set_be64(im, daox_entry(im, 2) + 34, 1000); }},
      {"session without lead-out cue point", [&](NrgImage& im) { im.bytes[CuePoint(im, 0xAA, 1) + 1] = 0x00; }},
  };
  // Each case damages a new mixed-mode image, and both the builder and the reader must refuse it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NrgImage image = BuildDaoNrg(MixedModeDisc());
    c.damage(image);
    const std::string path = Write(image);
    EXPECT_FALSE(BuildNrgTrackTable(path.c_str()));
    ZellNRGImageFile reader;
    EXPECT_FALSE(reader.Open(path.c_str(), "rb"));
    EXPECT_FALSE(reader.IsOpen());
  }
  // A path that does not exist is refused by both the builder and the reader.
  EXPECT_FALSE(BuildNrgTrackTable(folder_.file("missing.nrg").c_str()));
  ZellNRGImageFile reader;
  EXPECT_FALSE(reader.Open(folder_.file("missing.nrg").c_str(), "rb"));
}

// Only the builder is checked here.
TEST_F(NrgTest, TrackAtOnceChunkTooShortForItsTrackSizeIsRefused) {
  NrgImage image = BuildEtn2Nrg(4);
  store_be32(image.bytes.data() + image.first_chunk + 4, 12);  // 12 of the entry's 32 bytes
  const std::string path = Write(image);
  EXPECT_FALSE(BuildNrgTrackTable(path.c_str()));
}

// Track 2's index 00 moves to LBA 23, one past its index 01 at 22. A pregap counted as index 01
// minus index 00 would come out as 22 - 23 = -1. The builder still produces a request, while the
// reader's Open fails.
TEST_F(NrgTest, OnlyTheReaderRefusesAnIndex01BeforeItsIndex00) {
  NrgImage image = BuildDaoNrg(MixedModeDisc());
  store_be32(image.bytes.data() + CuePoint(image, 0x02, 0) + 4, 23);  // index 00 after index 01 (LBA 22)
  const std::string path = Write(image);
  EXPECT_TRUE(BuildNrgTrackTable(path.c_str()));
  ZellNRGImageFile reader;
  EXPECT_FALSE(reader.Open(path.c_str(), "rb"));
}

}  // namespace
}  // namespace corv::testing
