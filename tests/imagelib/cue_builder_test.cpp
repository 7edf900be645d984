// BuildCueTrackTable: the produced request field by field, and the sheets it
// refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/records/mount_request.h"
#include "tests/imagelib/cue_fixtures.h"
#include "tray/imagelib/cue/build_cue_track_table.h"

namespace corv {
namespace {

using namespace testing;

// Holds the raw request from BuildCueTrackTable together with the header view and the entries that
// Build decodes from those bytes.
struct Built {
  std::vector<uint8_t> bytes;
  MountRequestView view;
  std::vector<ZVX_TRACK_STRUCTURE> entries;
};

// Builds the request and parses it back with the driver-side checks.
bool Build(const std::string& cue, Built* out) {
  // An empty result means the builder refused the sheet; Build then reports false and leaves `out`
  // as it was.
  auto request = BuildCueTrackTable(cue.c_str());
  if (!request) return false;
  out->bytes = std::move(*request);
  EXPECT_EQ(parse_mount_request(out->bytes.data(), out->bytes.size(), &out->view), STATUS_SUCCESS);
  EXPECT_TRUE(out->view.is_table_form());
  // Copies only the entries actually present in the table, then checks that count against
  // entry_count, so a header promising more entries than it carries fails here.
  for (uint32_t i = 0; i < out->view.table.entries_inside(); ++i) out->entries.push_back(out->view.table.entry(i));
  EXPECT_EQ(out->entries.size(), out->view.table.entry_count);
  return true;
}

// Checks a lead-in point entry (A0, A1 or A2): only its control byte, mode and P-time vary. The
// sector layout is the raw 2352 bytes, and length, offset, stored flags and start are all zero.
// The point number is traced so a failure names the entry.
void ExpectLeadIn(const ZVX_TRACK_STRUCTURE& e, uint8_t point, uint8_t adr_control, uint8_t mode, uint8_t pmin,
                  uint8_t psec, uint8_t pframe) {
  SCOPED_TRACE(int(point));
  EXPECT_EQ(e.session, 1);
  EXPECT_EQ(e.point, point);
  EXPECT_EQ(e.adr_control, adr_control);
  EXPECT_EQ(e.track_mode, mode);
  EXPECT_EQ(e.tno, 0);
  EXPECT_EQ(e.pmin, pmin);
  EXPECT_EQ(e.psec, psec);
  EXPECT_EQ(e.pframe, pframe);
  EXPECT_EQ(e.stride, 2352u);
  EXPECT_EQ(e.main_sector_size, 2352u);
  EXPECT_EQ(e.length, 0u);
  EXPECT_EQ(e.file_offset, 0u);
  EXPECT_EQ(e.sync_stored, 0);
  EXPECT_EQ(e.header_stored, 0);
  EXPECT_EQ(e.subheader_stored, 0);
  EXPECT_EQ(e.user_data_stored, 0);
  EXPECT_EQ(e.edc_ecc_stored, 0);
  EXPECT_EQ(e.start_frames, 0);
}

TEST(CueBuilderTest, OneDataTrackOfThreeHundredThousandSectors) {
  TempDir dir;
  // The track length comes from the data file's size: 300000 x 2352 bytes gives 300000 sectors.
  ASSERT_TRUE(make_sparse_file(dir.file("a.bin"), int64_t(300000) * 2352));
  const std::string cue = dir.file("a.cue");
  ASSERT_TRUE(write_text(cue, "FILE \"a.bin\" BINARY\r\nTRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\n"));
  Built b;
  ASSERT_TRUE(Build(cue, &b));
  const std::string data = dir.file("a.bin");
  // Layout of the request: data path at table offset 64, the sheet after it,
  // the entries last; total strlen + strlen + 68 x 4 + 78 bytes.
  EXPECT_EQ(b.bytes.size(), data.size() + cue.size() + 68 * 4 + 78);
  EXPECT_EQ(b.view.drive_id, 0u);
  EXPECT_EQ(b.view.form, 1);
  // The table starts after a 12-byte header, which accounts for the 78 above: 12 + 64 + the two
  // paths' NUL terminators (2).
  EXPECT_EQ(b.view.table.table_length, b.bytes.size() - 12);
  EXPECT_EQ(b.view.table.data_path, data);
  EXPECT_EQ(b.view.table.descriptor_path, cue);
  // Entries follow both paths, each with its terminating NUL; for a 10-character data path and a
  // 10-character sheet path they start at 64 + 11 + 11 = 86.
  EXPECT_EQ(b.view.table.entries_offset, 64 + data.size() + 1 + cue.size() + 1);
  ASSERT_EQ(b.entries.size(), 4u);
  // A0 and A1 carry the first and last track number in pmin, both 1 here; A0's psec stays 0 for a
  // Mode 1 first track.
  ExpectLeadIn(b.entries[0], 0xA0, 0x14, 1, 1, 0, 0);
  ExpectLeadIn(b.entries[1], 0xA1, 0x14, 1, 1, 0, 0);
  // 66:42:00 is 300150 frames: 300150 / 4500 = 66 minutes, and the remainder 3150 / 75 = 42
  // seconds, 0 frames.
  ExpectLeadIn(b.entries[2], 0xA2, 0x14, 1, 66, 42, 0);  // 150 + 300000 frames
  const ZVX_TRACK_STRUCTURE& t = b.entries[3];
  EXPECT_EQ(t.session, 1);
  EXPECT_EQ(t.point, 1);
  EXPECT_EQ(t.adr_control, 0x14);
  EXPECT_EQ(t.tno, 0);
  // A track entry leaves the relative time fields zero; its start is only in the P-time, here
  // 00:02:00, the 150-frame offset of LBA 0.
  EXPECT_EQ(t.min | t.sec | t.frame | t.zero, 0);
  EXPECT_EQ(t.pmin, 0);
  EXPECT_EQ(t.psec, 2);
  EXPECT_EQ(t.pframe, 0);
  EXPECT_EQ(t.track_mode, 1);
  EXPECT_EQ(t.length, 300000u);
  EXPECT_EQ(t.file_offset, 0u);
  EXPECT_EQ(t.stride, 2352u);
  EXPECT_EQ(t.main_sector_size, 2352u);
  // The stored flags mirror a raw Mode 1 sector: sync, header, user data and EDC/ECC are in the
  // file (1), and Mode 1 has no subheader (-1).
  EXPECT_EQ(t.sync_stored, 1);
  EXPECT_EQ(t.header_stored, 1);
  EXPECT_EQ(t.subheader_stored, -1);
  EXPECT_EQ(t.user_data_stored, 1);
  EXPECT_EQ(t.edc_ecc_stored, 1);
  EXPECT_EQ(t.start_frames, 150);
}

TEST(CueBuilderTest, MixedModeTracksFollowTheSheet) {
  // Track 1 MODE1/2352 at 00:00:00, track 2 AUDIO with INDEX 00 10:00:00 and
  // INDEX 01 10:02:00, data file of 63000 sectors.
  TempDir dir;
  // 63000 sectors: track 2's INDEX 00 at 10:00:00 is frame 45000, so track 1 holds 45000 sectors
  // and track 2 the remaining 18000.
  ASSERT_TRUE(make_sparse_file(dir.file("m.bin"), int64_t(63000) * 2352));
  const std::string cue = dir.file("m.cue");
  ASSERT_TRUE(write_text(cue, join_lines({"FILE \"m.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00",
                                          "TRACK 02 AUDIO", "FLAGS DCP 4CH", "INDEX 00 10:00:00",
                                          "INDEX 01 10:02:00"})));
  Built b;
  ASSERT_TRUE(Build(cue, &b));
  ASSERT_EQ(b.entries.size(), 5u);
  // A1 now names track 2 as the last track; A2 is 150 + 63000 = 63150 frames, which is 14:02:00.
  ExpectLeadIn(b.entries[1], 0xA1, 0x14, 1, 2, 0, 0);
  ExpectLeadIn(b.entries[2], 0xA2, 0x14, 1, 14, 2, 0);
  EXPECT_EQ(b.entries[3].length, 45000u);
  const ZVX_TRACK_STRUCTURE& t2 = b.entries[4];
  EXPECT_EQ(t2.point, 2);
  // 0x10 for audio, plus 0x02 from DCP and 0x08 from 4CH in the FLAGS line.
  EXPECT_EQ(t2.adr_control, 0x10 | 0x02 | 0x08);
  EXPECT_EQ(t2.track_mode, 15);
  EXPECT_EQ(t2.pmin, 10);  // INDEX 00 decides the start
  EXPECT_EQ(t2.psec, 2);
  EXPECT_EQ(t2.pframe, 0);
  // 45000 + 150 frames; the file offset is those 45000 preceding sectors times 2352 = 105840000
  // bytes.
  EXPECT_EQ(t2.start_frames, 45150);
  EXPECT_EQ(t2.file_offset, 105840000u);
  EXPECT_EQ(t2.length, 18000u);
  // An audio sector is all user data, so every other field is marked as not stored.
  EXPECT_EQ(t2.sync_stored, -1);
  EXPECT_EQ(t2.header_stored, -1);
  EXPECT_EQ(t2.subheader_stored, -1);
  EXPECT_EQ(t2.user_data_stored, 1);
  EXPECT_EQ(t2.edc_ecc_stored, -1);
}

TEST(CueBuilderTest, SectorLayoutsByModeAndSize) {
  TempDir dir;
  ASSERT_TRUE(make_sparse_file(dir.file("d.bin"), 1000 * 2352));
  struct Case {
    std::string track;
    uint8_t mode, adr_control, a0_psec;
    int32_t sync, header, subheader, user, edc;
    uint8_t header_mode, submode;
  };
  // Each case gives the mode number, the control byte, A0's psec (2 for Mode 2 sheets), which
  // fields the stored sector has, and the mode byte and submode expected in the header and
  // subheader templates.
  const std::vector<Case> cases = {
      {"MODE1/2352", 1, 0x14, 0, 1, 1, -1, 1, 1, 0, 0},   {"MODE1/2048", 1, 0x14, 0, -1, -1, -1, 1, -1, 1, 0},
      {"MODE2/2352", 2, 0x14, 2, 1, 1, 1, 1, 1, 0, 0},    {"MODE2/2336", 2, 0x14, 2, -1, -1, 1, 1, 1, 2, 0},
      {"MODE2/2048", 2, 0x14, 2, -1, -1, -1, 1, -1, 2, 8}, {"MODE2/2324", 2, 0x14, 2, -1, -1, -1, 1, -1, 2, 0x28},
      {"AUDIO", 15, 0x10, 0, -1, -1, -1, 1, -1, 0, 0},     {"MODE0", 15, 0x10, 0, -1, -1, -1, 1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    const std::string cue = dir.file("d.cue");
    // Single quotes, unpadded track and index numbers and bare LF line ends are accepted as well.
    ASSERT_TRUE(write_text(cue, "FILE 'd.bin' BINARY\nTRACK 1 " + c.track + "\nINDEX 1 00:00:00\n"));
    Built b;
    ASSERT_TRUE(Build(cue, &b));
    ASSERT_EQ(b.entries.size(), 4u);
    ExpectLeadIn(b.entries[0], 0xA0, c.adr_control, c.mode, 1, c.a0_psec, 0);
    const ZVX_TRACK_STRUCTURE& t = b.entries[3];
    // The size after "MODEn/"; AUDIO and MODE0 have none and use 2352.
    const uint32_t size = c.track.size() > 6 ? uint32_t(std::stoul(c.track.substr(6))) : 2352;
    EXPECT_EQ(t.stride, size);
    EXPECT_EQ(t.main_sector_size, size);
    // Only whole sectors count: MODE2/2336 gives 2352000 / 2336 = 1006, and the leftover bytes are
    // dropped.
    EXPECT_EQ(t.length, 1000u * 2352 / size);
    EXPECT_EQ(t.track_mode, c.mode);
    EXPECT_EQ(t.sync_stored, c.sync);
    EXPECT_EQ(t.header_stored, c.header);
    EXPECT_EQ(t.subheader_stored, c.subheader);
    EXPECT_EQ(t.user_data_stored, c.user);
    EXPECT_EQ(t.edc_ecc_stored, c.edc);
    EXPECT_EQ(t.header_template, (std::array<uint8_t, 4>{0, 0, 0, c.header_mode}));
    // The submode byte sits at offsets 2 and 6, the two copies of the subheader; only the 2048 and
    // 2324 layouts set it.
    EXPECT_EQ(t.subheader_template, (std::array<uint8_t, 8>{0, 0, c.submode, 0, 0, 0, c.submode, 0}));
  }
}

TEST(CueBuilderTest, AcceptedVariantsGiveTheSameTable) {
  TempDir dir;
  const MixedModeDisc disc = make_mixed_mode_disc(dir);
  // make_mixed_mode_disc leaves cue empty when the image could not be made, so the test skips
  // instead of failing.
  if (disc.cue.empty()) GTEST_SKIP() << "xorriso could not make the image";
  Built reference;
  ASSERT_TRUE(Build(disc.cue, &reference));
  std::vector<std::pair<std::string, std::string>> variants;  // name, text
  for (const char* end : {"\n", "\r", "\r\n"}) variants.emplace_back("line end", join_lines(disc.lines, end));
  std::vector<std::string> lines = disc.lines;
  // Lines go in before the FILE line and, at index 6, between FILE and TRACK 01. A trailing
  // SESSION 2 with no tracks after it is added as well, and the table must still match the
  // reference.
  lines.insert(lines.begin(), {"CATALOG 0000000000000", "PERFORMER \"Someone\"", "session 1", "REM SESSION 07"});
  lines.insert(lines.begin() + 6, {"  pregap 00:02:00", "  postgap 00:00:10", "  Title \"x\""});
  lines.push_back("SESSION 2");
  variants.emplace_back("extra lines, lower case, sessions", join_lines(lines));
  lines = disc.lines;
  // Index 1 is the FILE line; the sheet stays where it was, so only the way the data file is named
  // changes.
  lines[1] = "FILE \"" + disc.bin + "\" BINARY";  // an absolute name is used as it is
  variants.emplace_back("absolute data path", join_lines(lines));
  for (const auto& [name, text] : variants) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(write_text(disc.cue, text));
    Built b;
    ASSERT_TRUE(Build(disc.cue, &b));
    ASSERT_EQ(b.entries.size(), reference.entries.size());
    for (std::size_t i = 0; i < b.entries.size(); ++i) {
      // Comparing the 68-byte encoded forms covers every field, including those the other tests do
      // not name.
      uint8_t x[68], y[68];
      encode_zvx_track(b.entries[i], x);
      encode_zvx_track(reference.entries[i], y);
      EXPECT_EQ(std::vector<uint8_t>(x, x + 68), std::vector<uint8_t>(y, y + 68)) << "entry " << i;
    }
  }
  // The sheet's three tracks, their offsets and the pregap stored in the file.
  ASSERT_EQ(reference.entries.size(), 6u);
  EXPECT_EQ(reference.entries[3].length, disc.data_sectors);
  // Track 2 starts at its INDEX 00, right after track 1, so its offset is track 1's sectors times
  // 2352 and its length includes the 150 stored gap sectors.
  EXPECT_EQ(reference.entries[4].file_offset, uint64_t(disc.data_sectors) * 2352);
  EXPECT_EQ(reference.entries[4].length, disc.gap_sectors + disc.audio2_sectors);
  EXPECT_EQ(reference.entries[4].adr_control, 0x13);  // audio, DCP, PRE
  EXPECT_EQ(reference.entries[5].start_frames,
            int32_t(150 + disc.data_sectors + disc.gap_sectors + disc.audio2_sectors));
  EXPECT_EQ(reference.entries[5].length, disc.audio3_sectors);
}

TEST(CueBuilderTest, RefusedSheets) {
  TempDir dir;
  // 1000 whole sectors and 100 spare bytes, so a track can start inside or beyond the last partial
  // sector.
  ASSERT_TRUE(make_sparse_file(dir.file("d.bin"), 1000 * 2352 + 100));
  const std::string head = "FILE \"d.bin\" BINARY\n";
  struct Case {
    const char* why;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"line too long", head + "REM " + std::string(4100, 'x') + "\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
      {"unquoted FILE", "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
      {"unterminated FILE", "FILE \"d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
      {"SESSION out of sequence", head + "SESSION 1\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nSESSION 3\n"},
      {"SESSION without number", head + "SESSION\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
      {"first track 2", head + "TRACK 02 MODE1/2352\nINDEX 01 00:00:00\n"},
      {"track numbers skip", head + "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:01:00\n"},
      {"TRACK without number", head + "TRACK MODE1/2352\nINDEX 01 00:00:00\n"},
      {"unknown mode", head + "TRACK 01 CDG\nINDEX 01 00:00:00\n"},
      {"mode without size", head + "TRACK 01 MODE1\nINDEX 01 00:00:00\n"},
      {"mode with bad size", head + "TRACK 01 MODE1/x\nINDEX 01 00:00:00\n"},
      {"MODE1/2336", head + "TRACK 01 MODE1/2336\nINDEX 01 00:00:00\n"},
      {"MODE2/2000", head + "TRACK 01 MODE2/2000\nINDEX 01 00:00:00\n"},
      {"INDEX before TRACK", head + "INDEX 01 00:00:00\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
      {"INDEX seconds 60", head + "TRACK 01 MODE1/2352\nINDEX 01 00:60:00\n"},
      {"INDEX frames 75", head + "TRACK 01 MODE1/2352\nINDEX 01 00:00:75\n"},
      {"INDEX short time", head + "TRACK 01 MODE1/2352\nINDEX 01 00:00\n"},
      {"INDEX without number", head + "TRACK 01 MODE1/2352\nINDEX\n"},
      {"PREGAP malformed", head + "TRACK 01 MODE1/2352\nPREGAP 2 seconds\nINDEX 01 00:00:00\n"},
      {"no FILE", "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
      {"no TRACK", head},
      {"data file missing", "FILE \"none.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
      {"track without INDEX", head + "TRACK 01 MODE1/2352\n"},
      {"track starts at the end",
       head + "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:13:26\n"},  // sector 1001
      {"starts do not increase",
       head + "TRACK 01 MODE1/2352\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n"},
      {"last track without a whole sector",
       head + "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:13:25\n"},  // 100 bytes left
      {"empty sheet", ""},
  };
  // One sheet path is rewritten for each case, and each case must make BuildCueTrackTable return
  // an empty result.
  const std::string cue = dir.file("bad.cue");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(write_text(cue, c.text));
    EXPECT_FALSE(BuildCueTrackTable(cue.c_str()));
  }
  EXPECT_FALSE(BuildCueTrackTable(dir.file("missing.cue").c_str()));
  // The same sheet with the last track a whole sector shorter is accepted.
  ASSERT_TRUE(write_text(cue, head + "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:13:24\n"));
  // 00:13:24 is sector 999, which leaves track 2 one whole sector before the 100 spare bytes.
  // 00:13:25 is sector 1000, which has only those bytes, and 00:13:26 is sector 1001, past the
  // end.
  EXPECT_TRUE(BuildCueTrackTable(cue.c_str()));
}

}  // namespace
}  // namespace corv
