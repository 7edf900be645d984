// MDS/MDF images: BuildMdsTrackTable's request field by field, the MDF path it
// resolves, ZellMDSImageFile's stream and layout, and what both refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <tuple>

#include "shared/records/endian.h"
#include "tests/imagelib_formats/reader_check.h"
#include "tests/imagelib_formats/request_check.h"
#include "tests/imagelib_formats/temp_folder.h"
#include "tests/support/mds_fixture.h"
#include "tray/imagelib/mds/build_mds_track_table.h"
#include "tray/imagelib/mds/zell_mds_image_file.h"

namespace corv::testing {
namespace {

// Each test gets its own TempFolder, and Write always uses the names disc.mds and disc.mdf. A loop
// that calls Write again overwrites the previous case's files rather than adding new ones.
class MdsTest : public ::testing::Test {
 protected:
  // Writes disc.mds and, unless `data_name` is empty, the MDF under that name.
  std::string Write(const MdsImage& image, const std::string& data_name = "disc.mdf") {
    // An empty data_name writes no MDF. This lets the "data file missing" case leave only the
    // description on disk.
    if (!data_name.empty()) WriteFile(folder_.file(data_name), image.mdf);
    const std::string path = folder_.file("disc.mds");
    WriteFile(path, image.mds);
    return path;
  }
  TempFolder folder_;
};

// Mixed-mode disc (track 1 Mode 1 at 2048 bytes a sector, 20 sectors; tracks
// 2 and 3 audio after 2-sector pregaps; lead-out at LBA 35) with its own
// lead-in entries.
const std::vector<ExpectedEntry> kMixedMode = {
    {1, 0x14, 0xA0, 1, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
    {1, 0x10, 0xA1, 3, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
    {1, 0x10, 0xA2, 0, 2, 35, 15, 0, 0, 2352, 2352, "none", 0},
    {1, 0x14, 1, 0, 2, 0, 1, 20, 0, 2048, 2048, "mode1/2048", 150},
    {1, 0x10, 2, 0, 2, 22, 15, 6, 20 * 2048 + 2 * 2352, 2352, 2352, "audio", 172},
    {1, 0x10, 3, 0, 2, 30, 15, 5, 20 * 2048 + 10 * 2352, 2352, 2352, "audio", 180},
};

// Tracks are laid out in the MDF one after another. Track 2's offset is 20 * 2048 for track 1's
// data plus 2 * 2352 for its own stored pregap. Track 3 adds 2 + 6 = 8 more audio sectors. In each
// track row the last column is the start LBA plus 150 (0 gives 150, 22 gives 172, 30 gives 180).
// The data path resolves beside the MDS, and the descriptor path is the MDS itself.
TEST_F(MdsTest, LeadInEntriesAreCopiedAndTracksPlacedInTheMdf) {
  const std::string path = Write(BuildMds(MixedModeDisc()));
  const auto request = BuildMdsTrackTable(path.c_str());
  ASSERT_TRUE(request);
  const DecodedRequest r = Decode(*request);
  EXPECT_EQ(r.data_path, folder_.file("disc.mdf"));
  EXPECT_EQ(r.descriptor_path, path);
  ExpectEntries(r.entries, kMixedMode);
}

// With no lead-in entries stored, A0, A1 and A2 are made by the builder. They come out as in
// kMixedMode except that A1 and A2 carry 0x14, so the expected table is a copy with only those two
// fields changed.
TEST_F(MdsTest, WithoutLeadInEntriesA0A1A2AreMadeAndTimesCountFromLbaZero) {
  MdsOptions options;
  options.lead_in_entries = false;
  const std::string path = Write(BuildMds(MixedModeDisc(), options));
  const auto request = BuildMdsTrackTable(path.c_str());
  ASSERT_TRUE(request);
  std::vector<ExpectedEntry> expected = kMixedMode;
  // Made from the first entry block (adr_control 0x14) and the session block
  // (three entry blocks, lead-out LBA 35).
  expected[1].adr_control = expected[2].adr_control = 0x14;
  ExpectEntries(Decode(*request).entries, expected);
}

// The same raw-sector options run twice: once with track 1 as Mode 1 and once as Mode 2 Form 1.
// The reported mode must follow the sector data the fixture wrote, not a fixed value.
TEST_F(MdsTest, RawDataSectorsTakeTheirModeFromTheSectorHeader) {
  MdsOptions options;
  options.data_sector_size = 2352;
  FixtureDisc mode2 = MixedModeDisc();
  mode2.sessions[0].tracks[0].kind = TrackKind::kMode2Form1;
  for (const auto& [disc, mode, layout] : {std::tuple{MixedModeDisc(), 1, "mode1/2352"},
                                          std::tuple{mode2, 2, "mode2/2352"}}) {
    SCOPED_TRACE(layout);
    // The second pass overwrites the first pass's disc.mds and disc.mdf.
    const std::string path = Write(BuildMds(disc, options));
    const auto request = BuildMdsTrackTable(path.c_str());
    ASSERT_TRUE(request);
    const std::vector<ZVX_TRACK_STRUCTURE> e = Decode(*request).entries;
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[3].track_mode, mode);
    EXPECT_EQ(e[3].stride, 2352u);
    EXPECT_EQ(SectorLayoutName(e[3]), layout);
    // With 2352-byte data sectors, track 1's 20 sectors and track 2's 2-sector pregap all take
    // 2352 bytes. Track 2 therefore starts at (20 + 2) * 2352.
    EXPECT_EQ(e[4].file_offset, 22u * 2352);
  }
}

// The 11 entries are, for session 1, A0 to A2, then the B0 and C0 entries at indices 3 and 4, then
// tracks 1 and 2. Session 2 follows with its own A0 to A2 and track 3: 3 + 2 + 2 + 3 + 1 = 11.
TEST_F(MdsTest, TwoSessionsKeepTheirAdr5EntriesAsStored) {
  MdsOptions options;
  options.adr5_entries = true;
  const std::string path = Write(BuildMds(TwoSessionDisc(), options));
  const auto request = BuildMdsTrackTable(path.c_str());
  ASSERT_TRUE(request);
  std::vector<ZVX_TRACK_STRUCTURE> e = Decode(*request).entries;
  ASSERT_EQ(e.size(), 11u);
  // The ADR-5 entries: their Q bytes unchanged, nothing of a track.
  for (const auto& [index, q] : {std::pair{3, kB0Entry}, std::pair{4, kC0Entry}}) {
    SCOPED_TRACE(index);
    const ZVX_TRACK_STRUCTURE& x = e[std::size_t(index)];
    // The ten Q bytes are gathered in stored order so they can be compared byte for byte with the
    // fixture's raw B0 and C0 entries.
    const uint8_t got[10] = {x.adr_control, x.tno,  x.point, x.min,  x.sec,
                             x.frame,       x.zero, x.pmin,  x.psec, x.pframe};
    EXPECT_EQ(std::memcmp(got, q, 10), 0);
    EXPECT_EQ(x.session, 1);
    EXPECT_EQ(x.track_mode, 15);
    EXPECT_EQ(x.length, 0u);
    EXPECT_EQ(x.stride, 2352u);
    EXPECT_EQ(SectorLayoutName(x), "none");
  }
  // The two ADR-5 entries are dropped so the rest can go through ExpectEntries. In what remains,
  // session 1's lead-out is 22 + 6 = 28 and session 2's is 60 + 12 = 72. Track 3's offset is 20 *
  // 2048 (track 1), then 8 * 2352 (track 2's pregap and data), then 2 * 2048 (its own pregap).
  e.erase(e.begin() + 3, e.begin() + 5);
  // Session 2's track 3: index 01 at LBA 60 after a 2-sector pregap stored in the MDF.
  ExpectEntries(e, {
                       {1, 0x14, 0xA0, 1, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                       {1, 0x10, 0xA1, 2, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                       {1, 0x10, 0xA2, 0, 2, 28, 15, 0, 0, 2352, 2352, "none", 0},
                       {1, 0x14, 1, 0, 2, 0, 1, 20, 0, 2048, 2048, "mode1/2048", 150},
                       {1, 0x10, 2, 0, 2, 22, 15, 6, 20 * 2048 + 2 * 2352, 2352, 2352, "audio", 172},
                       {2, 0x14, 0xA0, 3, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                       {2, 0x14, 0xA1, 3, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                       {2, 0x14, 0xA2, 0, 2, 72, 15, 0, 0, 2352, 2352, "none", 0},
                       {2, 0x14, 3, 0, 2, 60, 1, 12, 20 * 2048 + 8 * 2352 + 2 * 2048, 2048, 2048,
                        "mode1/2048", 210},
                   });
}

// A name starting with "*" takes the MDS file's base name, so both "*.mdf" and "*.MDF" must
// resolve to the exact string ending in disc.mdf. A plain name such as data.bin is taken as it
// stands, in the MDS file's folder.
TEST_F(MdsTest, DataFileNamesResolveBesideTheMds) {
  // `name` is what the MDS stores; `file` is the name the MDF is written under and the path the
  // request must report.
  const struct {
    const char* name;
    const char* file;
  } cases[] = {{"*.mdf", "disc.mdf"}, {"*.MDF", "disc.mdf"}, {"data.bin", "data.bin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MdsOptions options;
    options.data_file_name = c.name;
    const std::string path = Write(BuildMds(MixedModeDisc(), options), c.file);
    const auto request = BuildMdsTrackTable(path.c_str());
    ASSERT_TRUE(request);
    EXPECT_EQ(Decode(*request).data_path, folder_.file(c.file));
  }
}

// The first block keeps the stored lead-in entries, and pregaps come from each track's extra
// block. Track 2's address 172 is 150 + 22.
TEST_F(MdsTest, ReaderStreamsDataTracksAndTakesPregapsFromExtraBlocks) {
  {
    const std::string path = Write(BuildMds(MixedModeDisc()));
    ZellMDSImageFile image;
    ASSERT_TRUE(image.Open(path.c_str(), "rb"));
    EXPECT_EQ(image.Kind(), ImageKind::kMDS);
    // The stream must hold track 1's 20 data sectors counted from LBA 0.
    ExpectUserDataInStream(image, 0, 20);
    EXPECT_EQ(AdoptedPaths(image).data, folder_.file("disc.mdf"));
    EXPECT_EQ(AdoptedPaths(image).description, path);
    const std::vector<ZELL_TRACK_STRUCTURE> e = AdoptedEntries(image);
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].pregap, 150u);
    EXPECT_EQ(e[3].pregap, 150u);
    EXPECT_EQ(e[4].pregap, 2u);
    EXPECT_EQ(e[4].address_frames(), 172u);
  }
  {
    // Without lead-in entries, the made A2 gets pregap 150 and address 35 + 150 = 185.
    MdsOptions options;
    options.lead_in_entries = false;
    const std::string path = Write(BuildMds(MixedModeDisc(), options));
    ZellMDSImageFile image;
    ASSERT_TRUE(image.Open(path.c_str(), "rb"));
    ExpectUserDataInStream(image, 0, 20);
    const std::vector<ZELL_TRACK_STRUCTURE> e = AdoptedEntries(image);
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[2].pregap, 150u);  // made
    EXPECT_EQ(e[2].address_frames(), 185u);
    EXPECT_EQ(e[4].pregap, 0u);  // length taken from the offset field
    EXPECT_EQ(e[4].address_frames(), 172u);
  }
  {
    // In the two-session image, session 2's data track (LBA 60, 12 sectors) must also be in the
    // stream after session 1's track 1.
    MdsOptions options;
    options.adr5_entries = true;
    const std::string path = Write(BuildMds(TwoSessionDisc(), options));
    ZellMDSImageFile image;
    ASSERT_TRUE(image.Open(path.c_str(), "rb"));
    ExpectUserDataInStream(image, 0, 20);
    ExpectUserDataInStream(image, 60, 12);
  }
}

// Each case damages one field of a freshly built image. The case label names the field the byte
// offset reaches. track_block returns a pointer to track n's block (n counted from 1) through the
// offsets the fixture recorded. The builder and the reader must both refuse every case.
TEST_F(MdsTest, BuilderAndReaderRefuseUnusableDescriptions) {
  using Damage = std::function<void(MdsImage&)>;
  const auto track_block = [](MdsImage& im, int track) { return im.mds.data() + im.track_block_offsets[track - 1]; };
  const struct {
    const char* what;
    Damage damage;
    MdsOptions options;
    bool write_mdf;
  } cases[] = {
      {"signature in other case", [](MdsImage& im) { std::memcpy(im.mds.data(), "media descriptor", 16); }, {}, true},
      {"file shorter than its header", [](MdsImage& im) { im.mds.resize(60); }, {}, true},
      {"session blocks outside the file", [](MdsImage& im) { store_le32(im.mds.data() + 80, 0xFFFFFFF0u); }, {}, true},
      {"entry blocks outside the file",
       [](MdsImage& im) { store_le32(im.mds.data() + im.sessions_offset + 20, uint32_t(im.mds.size() - 40)); },
       {},
       true},
      {"extra block partly outside the file",
       [&](MdsImage& im) { store_le32(track_block(im, 2) + 12, uint32_t(im.mds.size() - 4)); }, {}, true},
      {"file name block outside the file",
       [&](MdsImage& im) { store_le32(track_block(im, 2) + 52, uint32_t(im.mds.size())); }, {}, true},
      {"first session numbered 2", [](MdsImage& im) { im.mds[im.sessions_offset + 8] = 2; }, {}, true},
      {"track numbers out of sequence", [&](MdsImage& im) { track_block(im, 2)[4] = 3; }, {}, true},
      {"tracks naming different files",
       [&](MdsImage& im) {
         // A new file-name block is appended at the end of the MDS. It is a 4-byte little-endian
         // offset pointing just past itself, followed by "other.mdf" with its terminating zero (10
         // bytes), so the file grows by 14. Track 3's file-name pointer is then aimed at this
         // block, while tracks 1 and 2 still name disc.mdf.
         const uint32_t block = uint32_t(im.mds.size());
         const char other[] = "other.mdf";
         im.mds.resize(block + 4 + sizeof other, 0);
         store_le32(im.mds.data() + block, block + 4);
         std::memcpy(im.mds.data() + block + 4, other, sizeof other);
         store_le32(track_block(im, 3) + 52, block);
       },
       {},
       true},
      {"no track naming a file", [](MdsImage&) {}, MdsOptions{2048, true, false, ""}, true},
      {"data file missing", [](MdsImage&) {}, {}, false},
      {"track without start time", [&](MdsImage& im) { std::memset(track_block(im, 1) + 9, 0, 3); }, {}, true},
      {"track starting at the end of the data file",
       [&](MdsImage& im) { store_le64(track_block(im, 3) + 40, im.mdf.size()); }, {}, true},
      {"raw data track without sync", [](MdsImage& im) { im.mdf[1] = 0; }, MdsOptions{2352, true, false, "*.mdf"},
       true},
      {"raw data track with header mode 0", [](MdsImage& im) { im.mdf[15] = 0; },
       MdsOptions{2352, true, false, "*.mdf"}, true},
      {"data track of 2336 bytes a sector", [](MdsImage&) {}, MdsOptions{2336, true, false, "*.mdf"}, true},
      {"audio track of 2048 bytes a sector", [&](MdsImage& im) { store_le16(track_block(im, 2) + 16, 2048); }, {},
       true},
  };
  // Each case starts from a new MixedModeDisc image built with that case's options. After a
  // refused Open, the reader must also report itself closed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MdsImage image = BuildMds(MixedModeDisc(), c.options);
    c.damage(image);
    const std::string path = Write(image, c.write_mdf ? "disc.mdf" : "");
    EXPECT_FALSE(BuildMdsTrackTable(path.c_str()));
    ZellMDSImageFile reader;
    EXPECT_FALSE(reader.Open(path.c_str(), "rb"));
    EXPECT_FALSE(reader.IsOpen());
    // disc.mdf is removed after each case so the "data file missing" case cannot find an MDF left
    // by an earlier case.
    std::remove(folder_.file("disc.mdf").c_str());
  }
  // A description path that does not exist is refused as well.
  EXPECT_FALSE(BuildMdsTrackTable(folder_.file("missing.mds").c_str()));
}

// The changed field is the same one the "first session numbered 2" case uses, one session block
// further on. Only the builder is checked here.
TEST_F(MdsTest, SessionNumbersMustCountUpAcrossSessions) {
  MdsImage image = BuildMds(TwoSessionDisc());
  image.mds[image.sessions_offset + 24 + 8] = 3;  // session 1, then 3
  const std::string path = Write(image);
  EXPECT_FALSE(BuildMdsTrackTable(path.c_str()));
}

}  // namespace
}  // namespace corv::testing
