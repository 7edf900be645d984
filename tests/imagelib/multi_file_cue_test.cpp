// CUE sheets with one data file per track in the image library: the stream
// of ZellCUEFile and the multi-file mount record (its data file list checked
// as the driver checks it, malformed lists refused), against the same disc
// as one BIN with a one-FILE sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "shared/records/data_file_list.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tests/support/cue_fixture.h"
#include "tests/support/disc_fixtures.h"
#include "tray/imagelib/cue/build_cue_track_table.h"
#include "tray/imagelib/cue/zell_cue_file.h"
#include "tray/imagelib/file/joined_raw_file.h"

namespace corv {
namespace {

using testing::MultiFileCue;
using testing::PregapStyle;
using testing::TempDir;
using testing::write_file;

// The track files, "tracks.cue", and the one-BIN form "disc.bin"/"disc.cue".
MultiFileCue write_images(const TempDir& dir, PregapStyle style) {
  // EXPECT rather than ASSERT, so a failed write marks the test as failed but still returns the
  // image.
  MultiFileCue image = testing::BuildMultiFileCue(testing::MixedModeDisc(), style);
  for (std::size_t i = 0; i < image.files.size(); ++i) {
    EXPECT_TRUE(write_file(dir.file(image.file_names[i]), image.files[i]));
  }
  EXPECT_TRUE(write_file(dir.file("tracks.cue"), std::vector<uint8_t>(image.sheet.begin(), image.sheet.end())));
  EXPECT_TRUE(write_file(dir.file("disc.bin"), image.bin));
  EXPECT_TRUE(write_file(dir.file("disc.cue"),
                         std::vector<uint8_t>(image.one_file_sheet.begin(), image.one_file_sheet.end())));
  return image;
}

std::vector<uint8_t> whole_stream(ZellCUEFile& f) {
  std::vector<uint8_t> out;
  // Reads of 5000 bytes end in the middle of sectors, so both readers must carry partial sectors
  // across calls.
  uint8_t buffer[5000];  // not a multiple of the sector size
  for (std::size_t n; (n = f.Read(buffer, sizeof buffer)) > 0;) out.insert(out.end(), buffer, buffer + n);
  return out;
}

TEST(MultiFileCueTest, ReaderStreamAndTracksAreThoseOfTheOneBinSheet) {
  // Both pregap spellings must give the same tracks and stream as the one-BIN sheet.
  for (PregapStyle style : {PregapStyle::kIndexZero, PregapStyle::kPregapLines}) {
    SCOPED_TRACE(style == PregapStyle::kIndexZero ? "INDEX 00" : "PREGAP");
    TempDir dir;
    write_images(dir, style);
    ZellCUEFile tracks, one;
    ASSERT_TRUE(tracks.Open(dir.file("tracks.cue").c_str(), "rb"));
    ASSERT_TRUE(one.Open(dir.file("disc.cue").c_str(), "rb"));
    // The reader reports the first track's file as its data path.
    EXPECT_EQ(tracks.DataPath(), dir.file("Track 01.bin"));
    EXPECT_EQ(tracks.SectorCount(), one.SectorCount());
    ASSERT_EQ(tracks.Tracks().size(), one.Tracks().size());
    for (std::size_t i = 0; i < one.Tracks().size(); ++i) {
      EXPECT_EQ(tracks.Tracks()[i].index_frames, one.Tracks()[i].index_frames) << "track " << i + 1;
      EXPECT_EQ(tracks.Tracks()[i].pregap, one.Tracks()[i].pregap) << "track " << i + 1;
    }
    EXPECT_EQ(tracks.Tracks()[0].has_volume, one.Tracks()[0].has_volume);
    EXPECT_TRUE(whole_stream(tracks) == whole_stream(one));
  }
}

TEST(MultiFileCueTest, TheRecordNamesEveryFileAndItsEntriesMatchTheOneBinTable) {
  TempDir dir;
  const MultiFileCue image = write_images(dir, PregapStyle::kIndexZero);
  // Each call returns the encoded mount record for a sheet; both records are parsed back with the
  // driver's parser.
  const auto multi = BuildCueTrackTable(dir.file("tracks.cue").c_str());
  const auto single = BuildCueTrackTable(dir.file("disc.cue").c_str());
  ASSERT_TRUE(multi && single);
  MountRequestView m, s;
  ASSERT_EQ(parse_mount_request(multi->data(), multi->size(), &m), STATUS_SUCCESS);
  ASSERT_EQ(parse_mount_request(single->data(), single->size(), &s), STATUS_SUCCESS);
  EXPECT_TRUE(m.is_multi_file_form());
  EXPECT_EQ(s.form, mount_request::kFormTable) << "a one-FILE sheet keeps the table form";
  EXPECT_FALSE(s.table.has_file_list());
  ASSERT_EQ(m.table.file_count, 3u);
  // A file's base is the sum of the sizes of the files before it. For example, with sizes 1000 and
  // 2000 the bases are 0, 1000 and 3000.
  uint64_t base = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m.table.file(i).path, dir.file(image.file_names[i]));
    EXPECT_EQ(m.table.file(i).base, base);
    base += image.files[i].size();
  }
  EXPECT_EQ(m.table.data_path, dir.file("Track 01.bin"));
  EXPECT_EQ(m.table.descriptor_path, dir.file("tracks.cue"));
  // Offsets in the joined files are offsets in the one BIN: the same entries.
  ASSERT_EQ(m.table.entries_inside(), s.table.entries_inside());
  for (uint32_t i = 0; i < s.table.entries_inside(); ++i) {
    uint8_t a[zvx_track::kSize], b[zvx_track::kSize];
    // Encoding both entries to bytes compares every field at once.
    encode_zvx_track(m.table.entry(i), a);
    encode_zvx_track(s.table.entry(i), b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "entry " << i;
  }
}

// Each case damages one field of a good multi-file record, and the parser must refuse it. The same
// bytes, with the form byte switched to the plain table form, must still parse, because that form
// does not read the file list.
TEST(MultiFileCueTest, MalformedFileListsAreRefusedAndOldFormsIgnoreTheReservedBytes) {
  TempDir dir;
  write_images(dir, PregapStyle::kIndexZero);
  const std::vector<uint8_t> good = *BuildCueTrackTable(dir.file("tracks.cue").c_str());
  // t is the start of the payload. The list offset, the path offsets and the table length all
  // count from it. Each list entry holds its path offset in its first 4 bytes and its base as 8
  // bytes at offset 8.
  const std::size_t t = mount_request::kPayloadOffset;
  const uint32_t list = load_le32(&good[t + data_file_list::kListOffset.offset]);
  const uint32_t table_length = load_le32(&good[t]);
  auto entry = [&](std::vector<uint8_t>& r, uint32_t i) { return &r[t + list + i * data_file_list::kEntrySize]; };
  const struct {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"no file", [&](auto& r) { store_le32(&r[t + data_file_list::kFileCount.offset], 0); }},
      {"more files than tracks", [&](auto& r) { store_le32(&r[t + data_file_list::kFileCount.offset], 100); }},
      {"list past the table", [&](auto& r) { store_le32(&r[t + data_file_list::kListOffset.offset], table_length - 20); }},
      {"path outside", [&](auto& r) { store_le32(entry(r, 1), table_length); }},
      {"path without its NUL", [&](auto& r) { store_le32(entry(r, 2), table_length - 1); r[t + table_length - 1] = 'x'; }},
      {"first base not 0", [&](auto& r) { store_le64(entry(r, 0) + 8, 1); }},
      {"bases going back", [&](auto& r) { store_le64(entry(r, 2) + 8, 1); }},
      {"table below its header", [&](auto& r) { store_le32(&r[t], 40); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> r = good;
    c.damage(r);
    MountRequestView v;
    EXPECT_EQ(parse_mount_request(r.data(), r.size(), &v), kMalformedRecordStatus);
    // The same bytes as a plain table form: the reserved bytes are not read.
    r[mount_request::kForm.offset] = mount_request::kFormTable;
    // This case damages the table length, which the table form reads too, so that case cannot
    // parse in either form.
    if (std::string(c.name) != "table below its header") {
      ASSERT_EQ(parse_mount_request(r.data(), r.size(), &v), STATUS_SUCCESS);
      EXPECT_FALSE(v.table.has_file_list());
    }
  }
}

// The empty file takes the same base (3) as the file after it, so reads pass over it.
TEST(MultiFileCueTest, JoinedFilesReadAcrossTheirEdgesAndOverEmptyFiles) {
  TempDir dir;
  ASSERT_TRUE(write_file(dir.file("a"), {1, 2, 3}));
  ASSERT_TRUE(write_file(dir.file("empty"), {}));
  ASSERT_TRUE(write_file(dir.file("b"), {4, 5}));
  JoinedRawFile joined;
  ASSERT_TRUE(joined.OpenFiles({dir.file("a"), dir.file("empty"), dir.file("b")}));
  EXPECT_EQ(joined.Bases(), (std::vector<uint64_t>{0, 3, 3}));
  uint8_t out[8] = {};
  joined.Seek(1, kSeekStart);
  // Starting at offset 1, a request for 8 bytes returns the 4 that are left: 2 and 3 from "a",
  // then 4 and 5 from "b".
  EXPECT_EQ(joined.Read(out, 1, 8), 4u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{2, 3, 4, 5}));
  // The joined size is 5, so one byte back from the end is offset 4, the last byte of "b".
  joined.Seek(-1, kSeekEnd);
  EXPECT_EQ(joined.Read(out, 1, 8), 1u);
  EXPECT_EQ(out[0], 5);
  // One missing file makes the whole open fail and leaves the object closed.
  EXPECT_FALSE(joined.OpenFiles({dir.file("a"), dir.file("missing")}));
  EXPECT_FALSE(joined.IsOpen());
}

}  // namespace
}  // namespace corv
