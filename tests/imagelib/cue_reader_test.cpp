// ZellCUEFile: the 2048-byte stream, the session overlay, the session hook,
// refused sheets, and mutated sheets.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "shared/records/mount_request.h"
#include "tests/imagelib/cue_fixtures.h"
#include "tests/imagelib/stream_helpers.h"
#include "tray/imagelib/cue/build_cue_track_table.h"
#include "tray/imagelib/cue/zell_cue_file.h"

namespace corv {
namespace {

using namespace testing;

// The disc has three tracks: a MODE1 data track, a gap, then audio. Tracks()[0] is the data track,
// the one with a volume, and Tracks()[1] is the first audio track.
TEST(CueReaderTest, MixedModeStreamIsTheDataTrackThenAudio) {
  TempDir dir;
  const MixedModeDisc disc = make_mixed_mode_disc(dir);
  if (disc.cue.empty()) GTEST_SKIP() << "xorriso could not make the image";
  ZellCUEFile f;
  // Open returns true even when given a write mode, so callers cannot rely on Open to refuse
  // writing. The read-only behaviour shows up later, where Write and Create fail.
  ASSERT_TRUE(f.Open(disc.cue.c_str(), "wb"));  // the mode is ignored: read-only
  EXPECT_EQ(f.Kind(), ImageKind::kCUE);
  EXPECT_EQ(f.DataPath(), disc.bin);
  EXPECT_EQ(f.SectorCount(), disc.total_sectors());
  ASSERT_EQ(f.Tracks().size(), 3u);
  const CUE_TRACK_ENTRY& t1 = f.Tracks()[0];
  EXPECT_EQ(t1.mode, kCueModeMode1);
  EXPECT_EQ(t1.has_volume, 1);
  // Byte 813 of sector 16 is where the ISO 9660 primary descriptor keeps its creation date as 16
  // ASCII digits. The expected string is built from those digits in the form YYYY-MM-DD-HH
  // MM:SS:hh.
  const uint8_t* date = disc.iso.data() + 16 * 2048 + 813;
  const std::string digits(date, date + 16);
  EXPECT_EQ(std::string(t1.creation_date), digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2) +
                                               "-" + digits.substr(8, 2) + " " + digits.substr(10, 2) + ":" +
                                               digits.substr(12, 2) + ":" + digits.substr(14, 2));
  const CUE_TRACK_ENTRY& t2 = f.Tracks()[1];
  EXPECT_EQ(t2.mode, kCueModeAudio);
  EXPECT_EQ(t2.index_frames, disc.data_sectors + disc.gap_sectors);  // INDEX 01, no 150 offset
  // The MSF fields must add back up to index_frames at 75 frames a second and 4500 a minute. For
  // example, 1 minute, 2 seconds and 3 frames is 4500 + 150 + 3 = 4653.
  EXPECT_EQ(t2.index_minutes * 4500u + t2.index_seconds * 75u + t2.index_frames_part, t2.index_frames);
  EXPECT_EQ(t2.flags, kCueFlagDcp | kCueFlagPre);
  EXPECT_EQ(t2.has_volume, 0);
  // The overlay covers the descriptor sectors of the data track's image, counted from sector 16.
  EXPECT_EQ(f.OverlaySectors(), iso_descriptor_count(disc.iso));

  const std::vector<uint8_t> stream = read_stream(f, 10000);
  // Every sector, audio included, yields exactly 2048 bytes, so the stream length is total_sectors
  // times 2048.
  ASSERT_EQ(stream.size(), uint64_t(disc.total_sectors()) * 2048);
  EXPECT_EQ(slice(stream, 0, disc.iso.size()), disc.iso);
  // An audio sector of the stream is the first 2048 bytes of its 2352.
  const std::size_t n = disc.data_sectors + 200;
  EXPECT_EQ(slice(stream, n * 2048, 2048), slice(disc.bin_bytes, n * 2352, 2048));

  // Seeking: past the end moves to the end; reads that start mid-sector.
  const int64_t end = int64_t(stream.size());
  // A return of 0 means the seek was accepted. An end-relative offset past the end is clamped
  // instead of being refused.
  EXPECT_EQ(f.Seek(1, kSeekEnd), 0);
  EXPECT_EQ(f.Tell(), end);
  EXPECT_EQ(f.Seek(end + 5000, kSeekStart), 0);
  EXPECT_EQ(f.Tell(), end);
  EXPECT_EQ(f.Seek(-3000, kSeekCurrent), 0);
  EXPECT_EQ(f.Tell(), end - 3000);
  uint8_t b[4000];
  // The 4000-byte buffer gets only 3000 bytes, because a read stops at the stream end. It does not
  // fail.
  EXPECT_EQ(f.Read(b, sizeof b), 3000u);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 3000), slice(stream, stream.size() - 3000, 3000));
  EXPECT_EQ(f.Seek(-1, kSeekStart), 0);  // before the start: unchanged
  EXPECT_EQ(f.Tell(), end);
  // Origin 5 is none of start, current or end, and that case is the only one here where Seek
  // returns 1.
  EXPECT_EQ(f.Seek(0, 5), 1);
  // Write and Create both fail, which shows the reader is read-only whatever mode was passed to
  // Open.
  EXPECT_EQ(f.Write(b, 10), 0u);
  EXPECT_FALSE(f.Create(dir.file("x.cue").c_str()));
}

// A one-track sheet over a 2048-byte image laid out as MODE1/2352.
std::string OneTrackSheet(const TempDir& dir, const std::vector<uint8_t>& image) {
  // The helper checks with EXPECT instead of ASSERT because gtest's ASSERT macros can only be used
  // in functions that return void.
  EXPECT_TRUE(write_file(dir.file("one.bin"), make_raw_image(image, RawLayout::kMode1_2352)));
  const std::string cue = dir.file("one.cue");
  EXPECT_TRUE(write_text(cue, "FILE \"one.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"));
  return cue;
}

TEST(CueReaderTest, OverlayTakesTheDescriptorSetAndTheUdfSequence) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, const char*>> descriptors;  // from sector 16
    std::size_t overlay;
  };
  // The expected overlay counts follow from the rules these cases exercise. "iso and udf": the set
  // through its terminator, then NSR02, BOOT2 and TEA01, gives 5; the type 2 sector after TEA01 is
  // left out. A BEA01 after the terminator ends the scan, giving 2. "udf only": NSR03 and TEA01,
  // giving 2. A set without a terminator ends at the first foreign identifier, giving 2. ABCDE
  // cuts the UDF run short, giving 3.
  const std::vector<Case> cases = {
      {"iso and udf", {{1, "CD001"}, {255, "CD001"}, {0, "NSR02"}, {0, "BOOT2"}, {0, "TEA01"}, {2, "CD001"}}, 5},
      {"udf must start with NSR", {{1, "CD001"}, {255, "CD001"}, {0, "BEA01"}, {0, "NSR02"}, {0, "TEA01"}}, 2},
      {"udf only", {{0, "NSR03"}, {0, "TEA01"}, {0, "NSR03"}}, 2},
      {"set without terminator", {{1, "CD001"}, {2, "CD001"}, {0, "XYZ01"}}, 2},
      {"udf stops at another id", {{1, "CD001"}, {255, "CD001"}, {0, "NSR02"}, {0, "ABCDE"}, {0, "TEA01"}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image(40 * 2048, 0);
    for (std::size_t i = 0; i < c.descriptors.size(); ++i) {
      uint8_t* s = &image[(16 + i) * 2048];
      s[0] = c.descriptors[i].first;
      std::memcpy(s + 1, c.descriptors[i].second, 5);
      // Byte 6 is the descriptor version. The wrong-version case in iso_readers_test shows that
      // readers refuse descriptors whose version is not 1.
      s[6] = 1;
      s[100] = uint8_t(i + 1);  // tells the sectors apart
    }
    ZellCUEFile f;
    // Every case rewrites the same one.bin and one.cue, so each Open sees only that case's image.
    ASSERT_TRUE(f.Open(OneTrackSheet(dir, image).c_str(), "rb"));
    EXPECT_EQ(f.OverlaySectors(), c.overlay);
    EXPECT_EQ(read_stream(f), image);  // a single session reads as its own track
  }
}

// These globals let a plain function hook report back to the test how often it ran and what it was
// given. Tests reset g_hook_calls before each use.
int g_hook_calls = 0;
int g_hook_preset = 0;
void* g_hook_argument = nullptr;
// This hook records the session the reader proposed, found in *result before the hook changes it.
// It then overwrites the choice with 1 and returns 0 so that opening goes on.
int ChooseFirstSession(ZellFile*, int code, void* argument, void* result) {
  ++g_hook_calls;
  EXPECT_EQ(code, kHookChooseSession);
  g_hook_argument = argument;
  g_hook_preset = *static_cast<int32_t*>(result);
  *static_cast<int32_t*>(result) = 1;
  return 0;
}
// A nonzero return from the hook makes the Open in progress fail, and Cancelled() then reports
// true.
int Cancel(ZellFile*, int, void*, void*) { return 1; }

TEST(CueReaderTest, TwoSessionsAskTheHookAndOverlayTheChosenSession) {
  TempDir dir;
  // Sessions can be marked either by a bare SESSION line or by a REM SESSION line, and both forms
  // must give the same result.
  for (const char* keyword : {"SESSION", "REM SESSION"}) {
    SCOPED_TRACE(keyword);
    const TwoSessionDisc disc = make_two_session_disc(dir, keyword);
    if (disc.cue.empty()) GTEST_SKIP() << "xorriso could not make the images";
    const std::vector<uint8_t> pvd1 = slice(disc.iso1, 16 * 2048, 2048);
    const std::vector<uint8_t> pvd2 = slice(disc.iso2, 16 * 2048, 2048);
    // The two primary descriptors differ, so reading stream sector 16 shows which session's
    // descriptors were overlaid.
    ASSERT_NE(pvd1, pvd2);

    ZellCUEFile f;  // no hook: the last data track's session
    ASSERT_TRUE(f.Open(disc.cue.c_str(), "rb"));
    ASSERT_EQ(f.Tracks().size(), 3u);
    EXPECT_EQ(f.Tracks()[0].session, 1);
    EXPECT_EQ(f.Tracks()[2].session, 2);
    EXPECT_EQ(f.Tracks()[2].mode, kCueModeMode2);
    EXPECT_EQ(f.Tracks()[2].has_volume, 1);
    // The overlay covers only the second session's descriptors. The sectors after it still come
    // from the first track's data, as the next read checks.
    EXPECT_EQ(f.OverlaySectors(), iso_descriptor_count(disc.iso2));
    f.Seek(16 * 2048, kSeekStart);
    uint8_t sector[2048];
    ASSERT_EQ(f.Read(sector, 2048), 2048u);
    EXPECT_EQ(std::vector<uint8_t>(sector, sector + 2048), pvd2);
    // Past the overlay, sectors come from the data file again.
    f.Seek(int64_t(16 + f.OverlaySectors()) * 2048, kSeekStart);
    ASSERT_EQ(f.Read(sector, 2048), 2048u);
    EXPECT_EQ(std::vector<uint8_t>(sector, sector + 2048), slice(disc.iso1, (16 + f.OverlaySectors()) * 2048, 2048));

    g_hook_calls = 0;
    f.SetHook(ChooseFirstSession, nullptr);
    ASSERT_TRUE(f.Open(disc.cue.c_str(), "rb"));
    EXPECT_EQ(g_hook_calls, 1);
    // Before the hook runs, the reader's proposed choice is 2, the session of the last data track.
    EXPECT_EQ(g_hook_preset, 2);
    // The hook's argument is the same object that RawFile() returns.
    EXPECT_EQ(g_hook_argument, f.RawFile());
    f.Seek(16 * 2048, kSeekStart);
    ASSERT_EQ(f.Read(sector, 2048), 2048u);
    EXPECT_EQ(std::vector<uint8_t>(sector, sector + 2048), pvd1);
    // SelectSession accepts 2 but refuses 3, since there are only two sessions. After that refused
    // call, the overlay is empty.
    EXPECT_TRUE(f.SelectSession(2));
    EXPECT_FALSE(f.SelectSession(3));
    EXPECT_EQ(f.OverlaySectors(), 0u);

    f.SetHook(Cancel, nullptr);
    EXPECT_FALSE(f.Open(disc.cue.c_str(), "rb"));
    EXPECT_TRUE(f.Cancelled());
    // When Open is cancelled, the file is left closed.
    EXPECT_FALSE(f.IsOpen());

    // The builder checks the sessions but records one.
    auto request = BuildCueTrackTable(disc.cue.c_str());
    ASSERT_TRUE(request);
    MountRequestView view;
    ASSERT_EQ(parse_mount_request(request->data(), request->size(), &view), STATUS_SUCCESS);
    // Whatever sessions the sheet declares, every entry in the built table is recorded as session
    // 1.
    for (uint32_t i = 0; i < view.table.entry_count; ++i) EXPECT_EQ(view.table.entry(i).session, 1);
  }
}

// The hook is only consulted when there is a session to choose. With a single session it is never
// called, and the open is not counted as cancelled.
TEST(CueReaderTest, SingleSessionDoesNotAskTheHook) {
  TempDir dir;
  const std::vector<uint8_t> image(40 * 2048, 0);
  ZellCUEFile f;
  g_hook_calls = 0;
  f.SetHook(ChooseFirstSession, nullptr);
  ASSERT_TRUE(f.Open(OneTrackSheet(dir, image).c_str(), "rb"));
  EXPECT_EQ(g_hook_calls, 0);
  EXPECT_FALSE(f.Cancelled());
}

TEST(CueReaderTest, RefusedSheets) {
  TempDir dir;
  // The sparse file holds 100 raw sectors of 2352 bytes, so only the sheet text decides each case.
  ASSERT_TRUE(make_sparse_file(dir.file("d.bin"), 100 * 2352));
  const std::string head = "FILE \"d.bin\" BINARY\n";
  struct Case {
    const char* why;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"MODE1/2048 (the reader needs 2352)", head + "TRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"},
      {"MODE0 without size", head + "TRACK 01 MODE0\nINDEX 01 00:00:00\n"},
      {"MODE2/2336", head + "TRACK 01 MODE2/2336\nINDEX 01 00:00:00\n"},
      {"unquoted FILE", "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
      {"TRACK out of sequence", head + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n"},
      {"REM SESSION out of sequence", head + "REM SESSION 02\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"},
      {"INDEX 01 bad time", head + "TRACK 01 MODE1/2352\nINDEX 01 0:0\n"},
      {"INDEX before TRACK", head + "INDEX 01 00:00:00\n"},
      {"POSTGAP malformed", head + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nPOSTGAP 1\n"},
      {"no FILE", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"},
      {"no TRACK", head},
      {"data file missing", "FILE \"gone.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"},
  };
  const std::string cue = dir.file("bad.cue");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(write_text(cue, c.text));
    ZellCUEFile f;
    // A refused sheet leaves the reader closed, not cancelled, and with an empty track list.
    EXPECT_FALSE(f.Open(cue.c_str(), "rb"));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Cancelled());
    EXPECT_TRUE(f.Tracks().empty());
  }
  // The reader's own readings of lines the builder treats differently.
  ASSERT_TRUE(write_text(cue, head + "TRACK 01 MODE0/2352\nINDEX 00 00:00:00\nINDEX 01 00:00:10\nINDEX 01 00:00:05\n"
                                     "PREGAP 00:00:02\nFLAGS PRE\nFLAGS 4CH\n"));
  ZellCUEFile f;
  ASSERT_TRUE(f.Open(cue.c_str(), "rb"));
  ASSERT_EQ(f.Tracks().size(), 1u);
  EXPECT_EQ(f.Tracks()[0].mode, kCueModeMode0);
  EXPECT_EQ(f.Tracks()[0].index_frames, 15u);  // INDEX 01 times add up; INDEX 00 is ignored
  // PREGAP 00:00:02 means two frames, not two seconds.
  EXPECT_EQ(f.Tracks()[0].pregap, 2u);
  EXPECT_EQ(f.Tracks()[0].flags, kCueFlag4Ch);  // each FLAGS line starts afresh
}

// Random mutations of a valid sheet must give a clean result: a request that
// passes the driver's record checks, or none; an image that reads, or none.
TEST(CueReaderTest, MutatedSheetsGiveCleanResults) {
  TempDir dir;
  const MixedModeDisc disc = make_mixed_mode_disc(dir);
  if (disc.cue.empty()) GTEST_SKIP() << "xorriso could not make the image";
  const std::string original = join_lines(disc.lines);
  // A fixed seed makes every round, and any failing sheet it prints, reproducible.
  std::mt19937 rng(20240611);
  // The alphabet holds the characters that cue sheet syntax is made of, so most mutations stay
  // close to valid text.
  const std::string alphabet = "0123456789:\"'\\ \t\r\n/ABCDEFGHIMNOPRSTUX_-";
  int built = 0, opened = 0;
  for (int round = 0; round < 800; ++round) {
    std::string text = original;
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = rng() % text.size();
      switch (rng() % 3) {
        // One replacement in three writes an arbitrary byte, which can include control bytes and
        // bytes above 127.
        case 0: text[at] = char(rng() % 3 == 0 ? rng() % 256 : alphabet[rng() % alphabet.size()]); break;
        case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        // A deletion removes between 1 and 8 characters and can cut off a whole keyword or time
        // field.
        default: text.erase(at, 1 + rng() % 8); break;
      }
    }
    ASSERT_TRUE(write_text(disc.cue, text));
    if (auto request = BuildCueTrackTable(disc.cue.c_str())) {
      ++built;
      MountRequestView view;
      ASSERT_EQ(parse_mount_request(request->data(), request->size(), &view), STATUS_SUCCESS) << text;
      // Each table entry the request claims must lie within the request's bytes.
      ASSERT_EQ(view.table.entries_inside(), view.table.entry_count) << text;
    }
    ZellCUEFile f;
    if (f.Open(disc.cue.c_str(), "rb")) {
      ++opened;
      uint8_t buf[3 * 2048];
      f.Read(buf, sizeof buf);
      f.Seek(-1000, kSeekEnd);
      // After seeking 1000 bytes back from the end, a 6144-byte read can return at most the 1000
      // bytes that remain.
      EXPECT_LE(f.Read(buf, sizeof buf), 1000u);
    }
  }
  // The mutations leave a fair share of sheets usable, so both paths ran.
  EXPECT_GT(built, 50);
  EXPECT_GT(opened, 50);
}

}  // namespace
}  // namespace corv
