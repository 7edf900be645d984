// Adoption of a track table: the validation codes, the derived values, the
// CD/DVD rule, the private copy, and the creation of a kind 2 source.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/image/track_table/track_table_source.h"
#include "shared/records/endian.h"
#include "tests/driver_image/table_fixture.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel {
namespace {

using corv::ZVX_TRACK_STRUCTURE;
using test::toc_entry;
using test::track_number_entry;
using Entries = std::vector<ZVX_TRACK_STRUCTURE>;

// Builds a data track entry for `point` at start address `frames`: mode 1, a 2048-byte stride with
// user data stored and header template {0, 0, 0, 1}, so it passes adoption as a normal track;
// `length` defaults to 100.
ZVX_TRACK_STRUCTURE track(uint8_t session, uint8_t point, uint32_t frames, uint32_t length = 100) {
  ZVX_TRACK_STRUCTURE e = toc_entry(session, 0x14, point, frames);
  e.track_mode = 1;
  e.length = length;
  e.stride = 2048;
  e.user_data_stored = 1;
  e.header_template = {0, 0, 0, 1};
  return e;
}
// The lead-out entry carries only its session and frame address, with no mode, stride or length.
ZVX_TRACK_STRUCTURE lead_out(uint8_t session, uint32_t frames) { return toc_entry(session, 0x14, 0xA2, frames); }

// A0, A1, A2 (10:00:00 unless given) and track 1 at 00:02:00.
Entries one_track_disc(uint32_t lead_out_frames = 45000) {
  // At 75 frames a second, 45000 frames is 10 * 60 * 75, that is 10:00:00, and track 1 at 150
  // frames is 00:02:00.
  return {track_number_entry(1, 0xA0, 1), track_number_entry(1, 0xA1, 1), lead_out(1, lead_out_frames),
          track(1, 1, 150)};
}

// Each test gets a 4096-byte data file of 0x42 bytes, so a table always names a file that exists
// and gives the source its size.
class OpenTable : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.file("data.bin");
    ASSERT_TRUE(corv::testing::write_file(data_, std::vector<uint8_t>(4096, 0x42)));
  }
  // Serializes `entries` into a received table naming the data file and "disc.cue", then returns
  // the code of open_table on its view.
  uint32_t adopt(const Entries& entries, TrackTableSource* s) {
    const auto t = test::receive_table(data_, "disc.cue", entries);
    return s->open_table(t.view);
  }
  corv::testing::TempDir dir_;
  std::string data_;
};

// Code 5 comes for a table with no entries, only a lead-out, or only session 0; code 3 when track
// numbers or sessions go backwards; a repeated track number, entries of other ADRs and a table
// without lead-out or A0/A1 all pass.
TEST_F(OpenTable, ValidationCodes) {
  struct Case {
    const char* what;
    Entries entries;
    uint32_t code;
  } cases[] = {
      {"one track", one_track_disc(), 0},
      {"no entries", {}, 5},
      {"lead-out only", {lead_out(1, 45000)}, 5},
      {"session 0 everywhere", {track(0, 1, 150), lead_out(0, 45000)}, 5},
      {"tracks 1, 3, 2", {track(1, 1, 150), track(1, 3, 300), track(1, 2, 450), lead_out(1, 45000)}, 3},
      {"tracks 1, 1, 2", {track(1, 1, 150), track(1, 1, 150), track(1, 2, 450), lead_out(1, 45000)}, 0},
      {"sessions 1, 2, 1", {track(1, 1, 150), track(2, 2, 20000), track(1, 3, 30000)}, 3},
      {"other ADRs take no part in the track order",
       {toc_entry(1, 0x54, 9, 0), track(1, 1, 150), track(1, 2, 450), toc_entry(1, 0x54, 1, 0)}, 0},
      {"no lead-out and no A0/A1 accepted", {track(1, 1, 150)}, 0},
  };
  // A fresh source per case, so a failure can be checked for leaving it closed and not for undoing
  // an earlier success.
  for (const auto& c : cases) {
    auto* s = new TrackTableSource();
    EXPECT_EQ(adopt(c.entries, s), c.code) << c.what;
    EXPECT_EQ(s->is_open(), c.code == 0) << c.what;
    s->release();
  }
}

TEST_F(OpenTable, MalformedHeadersAndEntriesOutsideTheTable) {
  const auto good = test::receive_table(data_, "", one_track_disc());
  auto* s = new TrackTableSource();
  corv::TrackTableView v = good.view;
  // A view without bytes and a length one short of the 64-byte header both give code 1.
  EXPECT_EQ(s->open_table(corv::TrackTableView{}), 1u) << "no table";
  v.table_length = 63;
  EXPECT_EQ(s->open_table(v), 1u);
  // Header only, 64 bytes: no entries.
  std::vector<uint8_t> header(64, 0);
  // The first header word is the table length; a header with no entries parses but has no track,
  // hence code 5.
  corv::store_le32(header.data(), 64);
  EXPECT_EQ(s->open_table(corv::TrackTableView{header.data(), 64, 0, 64, {}, {}}), 5u);

  // The entry count reaches one entry past the table (only the last entry is
  // outside), or the entries start past its end.
  std::vector<uint8_t> bytes(good.view.bytes, good.view.bytes + good.view.table_length);
  // The word at offset 12 is where the entries start; at 68 bytes an entry, the 4 entries end 272
  // bytes later.
  const uint32_t entries_at = corv::load_le32(bytes.data() + 12);
  const uint32_t table_end = entries_at + 4 * 68;
  ASSERT_LE(table_end, bytes.size());
  // Writes count (offset 8), entry offset (12) and length (0) into both the header bytes and the
  // view, so the two always agree.
  auto view_of = [&](uint32_t count, uint32_t offset, uint32_t length) {
    corv::store_le32(bytes.data() + 8, count);
    corv::store_le32(bytes.data() + 12, offset);
    corv::store_le32(bytes.data(), length);
    return corv::TrackTableView{bytes.data(), length, count, offset, {}, {}};
  };
  // An exact fit opens; a fifth entry, a length one byte short, a count of 0xFFFFFFFF or an offset
  // near 2^32 each put an entry past the end and give code 4.
  EXPECT_EQ(s->open_table(view_of(4, entries_at, table_end)), 0u);
  EXPECT_EQ(s->open_table(view_of(5, entries_at, table_end)), 4u);
  // The failed adoption closes the source that the line before had opened.
  EXPECT_FALSE(s->is_open());
  EXPECT_EQ(s->open_table(view_of(4, entries_at, table_end - 1)), 4u);
  EXPECT_EQ(s->open_table(view_of(0xFFFFFFFFu, entries_at, table_end)), 4u);
  EXPECT_EQ(s->open_table(view_of(1, 0xFFFFFFF0u, table_end)), 4u);
  // A data path offset outside the table: nothing to open.
  view_of(4, entries_at, table_end);
  // The word at offset 4 locates the data path; 10 bytes past the table end leaves no path to
  // open, code 1.
  corv::store_le32(bytes.data() + 4, table_end + 10);
  EXPECT_EQ(s->open_table(corv::TrackTableView{bytes.data(), table_end, 4, entries_at, {}, {}}), 1u);
  EXPECT_FALSE(s->is_open());
  s->release();
}

// Last LBA is lead-out minus track 1's 150 frames minus 1: 45000 gives 44849; 80:01:74 is 360149
// frames, so 359998; 80:02:00 is 360150, so 359999, making 360000 sectors, the first count taken
// as DVD.
TEST_F(OpenTable, DerivedValuesAndMediaType) {
  struct Case {
    uint32_t lead_out_frames;
    uint32_t last_lba;
    bool dvd;
  } cases[] = {
      {45000, 44849, false},                                   // 10:00:00
      {corv::msf_to_frames(80, 1, 74), 359998, false},         // 359999 sectors
      {corv::msf_to_frames(80, 2, 0), 359999, true},           // 360000 sectors
  };
  for (const auto& c : cases) {
    auto* s = new TrackTableSource();
    ASSERT_EQ(adopt(one_track_disc(c.lead_out_frames), s), 0u);
    const AdoptedTrackTable* t = s->table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->session_count, 1u);
    EXPECT_EQ(t->last_track, 1u);
    EXPECT_EQ(t->track1_frames, 150u);
    EXPECT_EQ(t->lead_out_frames, c.lead_out_frames);
    EXPECT_EQ(s->large_image(), c.dvd) << c.lead_out_frames;
    uint8_t cap[8];
    // Eight big-endian bytes: the last LBA, then a block length of 2048.
    ASSERT_EQ(s->read_capacity(cap, 8), 0u);
    EXPECT_EQ(corv::load_be32(cap), c.last_lba);
    EXPECT_EQ(corv::load_be32(cap + 4), 2048u);
    // Start frames recomputed: -1 for A0/A1, the address for A2 and track 1.
    EXPECT_EQ(t->entries[0].start_frames, -1);
    EXPECT_EQ(t->entries[1].start_frames, -1);
    EXPECT_EQ(t->entries[2].start_frames, int32_t(c.lead_out_frames));
    EXPECT_EQ(t->entries[3].start_frames, 150);
    // The same value in the adopted bytes: fourth entry at 68 * 3 past the entry offset,
    // start_frames at byte 64 of it, little-endian signed.
    EXPECT_EQ(corv::load_le32s(t->bytes.data() + corv::load_le32(t->bytes.data() + 12) + 68 * 3 + 64), 150);
    // The size is the data file's.
    EXPECT_EQ(s->size(), 4096);
    s->release();
  }
}

TEST_F(OpenTable, LaterSessionLeadOutWinsAndTheCopyIsPrivate) {
  Entries e = one_track_disc();
  e.push_back(track_number_entry(2, 0xA0, 2));
  e.push_back(lead_out(2, 60000));
  e.push_back(track(2, 2, 56550));
  auto received = test::receive_table(data_, "disc.cue", e);
  auto* s = new TrackTableSource();
  ASSERT_EQ(s->open_table(received.view), 0u);
  // Overwriting the caller's buffer after adoption leaves every value below intact, so the source
  // works on its own copy.
  std::fill(received.request.begin(), received.request.end(), 0xFF);  // the caller frees its buffer
  EXPECT_EQ(s->table()->session_count, 2u);
  EXPECT_EQ(s->table()->last_track, 2u);
  EXPECT_EQ(s->table()->lead_out_frames, 60000u);
  uint8_t cap[8];
  ASSERT_EQ(s->read_capacity(cap, 8), 0u);
  // The second session's lead-out rules: 60000 - 150 - 1 = 59849.
  EXPECT_EQ(corv::load_be32(cap), 60000u - 150 - 1);
  // The shown path is the descriptor name, while path() is the data file.
  EXPECT_EQ(image_source_path(s), "disc.cue");
  EXPECT_EQ(s->path(), data_);
  s->release();
}

TEST_F(OpenTable, CreationPathsAndFailures) {
  const auto received = test::receive_table(data_, "", one_track_disc());
  ImageSource* s = image_source_create_from_table(received.view);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind(), ImageKind::kTrackTable);
  EXPECT_TRUE(s->is_open());
  EXPECT_EQ(s->ref_count(), 1);
  // A table source refuses a path open with code 1 and stays open.
  EXPECT_EQ(s->open(data_.c_str()), 1u) << "a table source is not opened by path";
  EXPECT_EQ(image_source_path(s), "") << "the descriptor path word is set but empty";
  s->close();
  EXPECT_FALSE(s->is_open());
  EXPECT_EQ(image_source_path(s), "");
  release(s);

  // With the descriptor path word 0 the data path is shown.
  std::vector<uint8_t> bytes(received.view.bytes, received.view.bytes + received.view.table_length);
  // The word at offset 16 locates the descriptor path; 0 makes image_source_path fall back to the
  // data path.
  corv::store_le32(bytes.data() + 16, 0);
  corv::TrackTableView v = received.view;
  v.bytes = bytes.data();
  s = image_source_create_from_table(v);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(image_source_path(s), data_);
  release(s);

  // A data file that does not exist, or a bad table: no source.
  const auto missing = test::receive_table(dir_.file("missing.bin"), "", one_track_disc());
  // A missing data file fails creation; open_table then gives 1 and keeps no table.
  EXPECT_EQ(image_source_create_from_table(missing.view), nullptr);
  auto* t = new TrackTableSource();
  EXPECT_EQ(t->open_table(missing.view), 1u);
  EXPECT_FALSE(t->is_open());
  EXPECT_EQ(t->table(), nullptr);
  t->release();
  EXPECT_EQ(image_source_create_from_table(test::receive_table(data_, "", {}).view), nullptr);
}

}  // namespace
}  // namespace ondrel
