// CCD/IMG images: BuildCcdTrackTable's request field by field, the line
// endings and number forms it accepts, ZellCCDImageFile's stream and layout,
// and what both refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "tests/imagelib_formats/reader_check.h"
#include "tests/imagelib_formats/request_check.h"
#include "tests/imagelib_formats/temp_folder.h"
#include "tests/support/ccd_fixture.h"
#include "tray/imagelib/ccd/build_ccd_track_table.h"
#include "tray/imagelib/ccd/zell_ccd_image_file.h"

namespace corv::testing {
namespace {

class CcdTest : public ::testing::Test {
 protected:
  // The IMG is written beside the CCD under the same base name. Tests pass false to leave the IMG
  // out.
  std::string Write(const CcdImage& image, bool write_img = true) {
    if (write_img) WriteFile(folder_.file("disc.img"), image.img);
    const std::string path = folder_.file("disc.ccd");
    WriteFile(path, image.ccd);
    return path;
  }
  TempFolder folder_;
};

// Replaces the first occurrence of `from` in the text; fails the test when
// there is none.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  // ASSERT_NE in a void function returns only from Replace, so the calling test carries on after
  // the failure is recorded.
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// Mixed-mode disc in an IMG of raw sectors from LBA 0: track 1 Mode 1 at LBA
// 0, track 2 audio at 22, track 3 audio at 30, lead-out at 35. Each length
// runs to the next start (pregaps included) and the last to the lead-out.
const std::vector<ExpectedEntry> kMixedMode = {
    {1, 0x14, 0xA0, 1, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
    {1, 0x10, 0xA1, 3, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
    {1, 0x10, 0xA2, 0, 2, 35, 15, 0, 0, 2352, 2352, "none", 0},
    {1, 0x14, 1, 0, 2, 0, 1, 22, 0, 2352, 2352, "mode1/2352", 150},
    {1, 0x10, 2, 0, 2, 22, 15, 8, 22 * 2352, 2352, 2352, "audio", 172},
    {1, 0x10, 3, 0, 2, 30, 15, 5, 30 * 2352, 2352, 2352, "audio", 180},
};

TEST_F(CcdTest, EntriesFollowTheSectionsInFileOrder) {
  const std::string path = Write(BuildCcd(MixedModeDisc()));
  const auto request = BuildCcdTrackTable(path.c_str());
  ASSERT_TRUE(request);
  // The request names the IMG found beside the CCD, and the CCD itself.
  const DecodedRequest r = Decode(*request);
  EXPECT_EQ(r.data_path, folder_.file("disc.img"));
  EXPECT_EQ(r.descriptor_path, path);
  ExpectEntries(r.entries, kMixedMode);
}

TEST_F(CcdTest, LineEndingsAndNumberFormsGiveTheSameTable) {
  const struct {
    const char* what;
    CcdOptions options;
  } cases[] = {
      {"line feeds only", {"\n", true, false}},
      {"carriage returns only", {"\r", true, false}},
      {"decimal numbers", {"\r\n", false, false}},
      {"no [TRACK] sections for audio", {"\r\n", true, true}},
  };
  // Each variant must decode to the same kMixedMode table, and must also open in the reader.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(BuildCcd(MixedModeDisc(), c.options));
    const auto request = BuildCcdTrackTable(path.c_str());
    ASSERT_TRUE(request);
    ExpectEntries(Decode(*request).entries, kMixedMode);
    ZellCCDImageFile reader;
    EXPECT_TRUE(reader.Open(path.c_str(), "rb"));
  }
}

TEST_F(CcdTest, AdrAndControlMakeTheAdrControlByte) {
  CcdImage image = BuildCcd(MixedModeDisc(), {"\r\n", false, false});
  // Entry 3 is track 1.
  Replace(image.ccd, "[Entry 3]\r\nSession=1\r\nPoint=1\r\nADR=1\r\nControl=4",
          "[Entry 3]\r\nSession=1\r\nPoint=1\r\nADR=1\r\nControl=6");
  const auto request = BuildCcdTrackTable(Write(image).c_str());
  ASSERT_TRUE(request);
  // ADR goes in the high nibble and Control in the low one: ADR 1 and Control 6 give 0x16.
  EXPECT_EQ(Decode(*request).entries[3].adr_control, 0x16);
}

TEST_F(CcdTest, TwoSessionsEachEndAtTheirOwnLeadOut) {
  const std::string path = Write(BuildCcd(TwoSessionDisc()));
  const auto request = BuildCcdTrackTable(path.c_str());
  ASSERT_TRUE(request);
  std::vector<ZVX_TRACK_STRUCTURE> e = Decode(*request).entries;
  // Besides the nine entries checked below, this disc has B0 and C0 at indices 3 and 4.
  ASSERT_EQ(e.size(), 11u);
  // B0 (ADR 5) names the next session's start, 00:02:58, and the outermost
  // lead-out 79:59:74; C0 carries 160 in its MIN byte.
  EXPECT_EQ(e[3].adr_control, 0x54);
  EXPECT_EQ(e[3].point, 0xB0);
  EXPECT_EQ(e[3].min, 0);
  EXPECT_EQ(e[3].sec, 2);
  EXPECT_EQ(e[3].frame, 58);
  EXPECT_EQ(e[3].pmin, 79);
  EXPECT_EQ(e[4].point, 0xC0);
  EXPECT_EQ(e[4].min, 160);
  EXPECT_EQ(SectorLayoutName(e[4]), "none");
  // Removing B0 and C0 leaves both sessions' lead-in and track entries to be compared as a table.
  e.erase(e.begin() + 3, e.begin() + 5);
  ExpectEntries(e, {
                       {1, 0x14, 0xA0, 1, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                       {1, 0x10, 0xA1, 2, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                       {1, 0x10, 0xA2, 0, 2, 28, 15, 0, 0, 2352, 2352, "none", 0},
                       {1, 0x14, 1, 0, 2, 0, 1, 22, 0, 2352, 2352, "mode1/2352", 150},
                       {1, 0x10, 2, 0, 2, 22, 15, 6, 22 * 2352, 2352, 2352, "audio", 172},
                       {2, 0x14, 0xA0, 3, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                       {2, 0x14, 0xA1, 3, 0, 0, 15, 0, 0, 2352, 2352, "none", 0},
                       {2, 0x14, 0xA2, 0, 2, 72, 15, 0, 0, 2352, 2352, "none", 0},
                       {2, 0x14, 3, 0, 2, 60, 1, 12, 60 * 2352, 2352, 2352, "mode1/2352", 210},
                   });
}

TEST_F(CcdTest, ReaderStreamsDataTracksAndTakesPregapsFromIndex0Lines) {
  {
    const std::string path = Write(BuildCcd(MixedModeDisc(), {"\n", true, false}));
    ZellCCDImageFile image;
    ASSERT_TRUE(image.Open(path.c_str(), "rb"));
    EXPECT_EQ(image.Kind(), ImageKind::kCCD);
    ExpectUserDataInStream(image, 0, 20);
    EXPECT_EQ(AdoptedPaths(image).data, folder_.file("disc.img"));
    EXPECT_EQ(AdoptedPaths(image).description, path);
    const std::vector<ZELL_TRACK_STRUCTURE> e = AdoptedEntries(image);
    ASSERT_EQ(e.size(), 6u);
    // Tracks 2 and 3 take their 2-sector pregaps from their INDEX 0 lines. Track 3 at LBA 30
    // starts at frame 180.
    EXPECT_EQ(e[3].pregap, 150u);  // track 1 has no INDEX 0 line
    EXPECT_EQ(e[4].pregap, 2u);
    EXPECT_EQ(e[5].pregap, 2u);
    EXPECT_EQ(e[5].address_frames(), 180u);
  }
  {
    const std::string path = Write(BuildCcd(TwoSessionDisc()));
    ZellCCDImageFile image;
    ASSERT_TRUE(image.Open(path.c_str(), "rb"));
    ExpectUserDataInStream(image, 0, 20);
    // The second call covers session 2's track, which the table places at LBA 60.
    ExpectUserDataInStream(image, 60, 12);
  }
}

TEST_F(CcdTest, ReaderKeepsMinutesBeyond255) {
  // A DVD-sized layout: PMin 300 cannot live in one byte; the layout splits it.
  CcdImage image = BuildCcd(MixedModeDisc());
  // PMin sits in the A2 entry, which gives the lead-out time.
  Replace(image.ccd, "PMin=0\r\nPSec=2\r\nPFrame=35", "PMin=300\r\nPSec=2\r\nPFrame=35");
  const std::string path = Write(image);
  ZellCCDImageFile reader;
  ASSERT_TRUE(reader.Open(path.c_str(), "rb"));
  const std::vector<ZELL_TRACK_STRUCTURE> e = AdoptedEntries(reader);
  ASSERT_EQ(e.size(), 6u);
  // 300 = 256 + 44, so the high part is 1 and the byte is 44.
  EXPECT_EQ(e[2].pmin_high, 1);
  EXPECT_EQ(e[2].pmin, 300 - 256);
  // The lead-out is 300*4500 + 2*75 + 35 = 1350185, and track 3 starts at frame 180. The last
  // track's length is the difference between them.
  EXPECT_EQ(e[5].length, 300u * 4500 + 185 - 180);
}

TEST_F(CcdTest, BuilderAndReaderRefuseUnusableDescriptions) {
  using Edit = std::function<void(CcdImage&)>;
  const struct {
    const char* what;
    Edit edit;
  } cases[] = {
      {"line longer than 4096 characters",
       [](CcdImage& im) { Replace(im.ccd, "Version=3", "Version=3\r\nComment=" + std::string(5000, 'x')); }},
      {"entry 1 before entry 0", [](CcdImage& im) { Replace(im.ccd, "[Entry 0]", "[Entry 1]"); }},
      {"no TocEntries before the entries", [](CcdImage& im) { Replace(im.ccd, "TocEntries=6", "Toc=6"); }},
      {"entry not below TocEntries", [](CcdImage& im) { Replace(im.ccd, "TocEntries=6", "TocEntries=5"); }},
      {"entry section without number", [](CcdImage& im) { Replace(im.ccd, "[Entry 2]", "[Entry]"); }},
      {"track section naming no entry", [](CcdImage& im) { Replace(im.ccd, "[TRACK 2]", "[TRACK 9]"); }},
      {"used key without =", [](CcdImage& im) { Replace(im.ccd, "PMin=0\r\nPSec=2\r\nPFrame=22", "PMin 0\r\nPSec=2\r\nPFrame=22"); }},
      {"used key without number", [](CcdImage& im) { Replace(im.ccd, "PSec=2\r\nPFrame=22", "PSec=\r\nPFrame=22"); }},
      {"used key with a word for a number", [](CcdImage& im) { Replace(im.ccd, "Point=0x02", "Point=two"); }},
      {"MODE without number", [](CcdImage& im) { Replace(im.ccd, "MODE=1", "MODE=x"); }},
      {"track numbers out of step", [](CcdImage& im) { Replace(im.ccd, "Point=0x02", "Point=0x03"); }},
      {"session 3 after session 1",
       [](CcdImage& im) { Replace(im.ccd, "[Entry 5]\r\nSession=1", "[Entry 5]\r\nSession=3"); }},
      {"no entries", [](CcdImage& im) { im.ccd = "[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=0\r\n"; }},
      {"track without start time",
       [](CcdImage& im) { Replace(im.ccd, "PMin=0\r\nPSec=2\r\nPFrame=0", "PMin=0\r\nPSec=0\r\nPFrame=0"); }},
      {"track not after the previous one",
       [](CcdImage& im) { Replace(im.ccd, "PMin=0\r\nPSec=2\r\nPFrame=22", "PMin=0\r\nPSec=2\r\nPFrame=0"); }},
      {"track beyond the end of the IMG", [](CcdImage& im) { im.img.resize(22 * 2352); }},
      {"session without lead-out", [](CcdImage& im) { Replace(im.ccd, "Point=0xa2", "Point=0xa3"); }},
      {"lead-out before the last track",
       [](CcdImage& im) { Replace(im.ccd, "PMin=0\r\nPSec=2\r\nPFrame=35", "PMin=0\r\nPSec=2\r\nPFrame=30"); }},
  };
  // Each edit is applied to a fresh MixedModeDisc, and the builder and the reader must both refuse
  // it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CcdImage image = BuildCcd(MixedModeDisc());
    c.edit(image);
    const std::string path = Write(image);
    EXPECT_FALSE(BuildCcdTrackTable(path.c_str()));
    ZellCCDImageFile reader;
    EXPECT_FALSE(reader.Open(path.c_str(), "rb"));
    EXPECT_FALSE(reader.IsOpen());
  }
  // The IMG is deleted so that none is left over from the cases above in the shared folder.
  const std::string without_img = Write(BuildCcd(MixedModeDisc()), false);
  std::remove(folder_.file("disc.img").c_str());
  EXPECT_FALSE(BuildCcdTrackTable(without_img.c_str()));
  EXPECT_FALSE(BuildCcdTrackTable(folder_.file("missing.ccd").c_str()));
}

TEST_F(CcdTest, SessionsMustStepByOne) {
  CcdImage image = BuildCcd(TwoSessionDisc());
  // Entries 7.. belong to session 2; make them session 3.
  for (int i = 0; i < 4; ++i) Replace(image.ccd, "Session=2\r\nPoint", "Session=3\r\nPoint");
  EXPECT_FALSE(BuildCcdTrackTable(Write(image).c_str()));
}

TEST_F(CcdTest, OnlyTheReaderRefusesATrackStartingBeforeItsIndex00) {
  CcdImage image = BuildCcd(MixedModeDisc());
  // INDEX 0 at 23 lies after track 2's start at 22. The builder ignores this, but the reader
  // refuses it.
  Replace(image.ccd, "INDEX 0=20", "INDEX 0=23");  // track 2 starts at LBA 22
  const std::string path = Write(image);
  EXPECT_TRUE(BuildCcdTrackTable(path.c_str()));
  ZellCCDImageFile reader;
  EXPECT_FALSE(reader.Open(path.c_str(), "rb"));
}

}  // namespace
}  // namespace corv::testing
