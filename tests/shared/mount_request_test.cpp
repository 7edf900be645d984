/*
 * Exercises the mount-request records: the 68-byte track entry at its fixed offsets, path-form
 * requests with and without a password, table-form requests carrying a data path, a descriptor
 * path and track entries, and records whose lengths, offsets or strings leave the bytes passed.
 * Requests come from the build_ functions, are altered in between where a case needs it, and go
 * back through parse_mount_request into a MountRequestView.
 */
#include "shared/records/mount_request.h"

#include <gtest/gtest.h>

#include <cstring>

#include "shared/records/endian.h"

namespace corv {
namespace {

TEST(ZvxTrack, EncodesEveryFieldAtItsOffset) {
  ZVX_TRACK_STRUCTURE t;
  t.session = 2;
  t.adr_control = 0x14;
  t.tno = 3;
  t.point = 0xA2;
  t.min = 4, t.sec = 5, t.frame = 6, t.zero = 7;
  t.pmin = 10, t.psec = 20, t.pframe = 30;
  t.track_mode = 2;
  t.length = 0x01020304;
  t.file_offset = 0x1122334455667788ull;
  t.stride = 2352;
  t.main_sector_size = 2336;
  t.sync_stored = -1;
  t.header_stored = 1;
  t.subheader_stored = -1;
  t.user_data_stored = 1;
  t.edc_ecc_stored = -1;
  t.header_template = {0, 2, 0, 2};
  t.subheader_template = {0, 0, 0x28, 0, 0, 0, 0x28, 0};
  t.start_frames = -1;
  uint8_t b[68];
  // Filling the buffer with 0xEE first means that any byte the encoder leaves unwritten shows up
  // in the 68-byte comparison.
  std::memset(b, 0xEE, sizeof b);
  encode_zvx_track(t, b);
  // All fields are little-endian: 2352 is 0x0930, 2336 is 0x0920, and each -1 is four 0xFF bytes.
  const uint8_t expected[68] = {
      2,    0x14, 3,    0xA2, 4,    5,    6,    7,    10,   20,   30,   2,     // Q entry and mode
      0x04, 0x03, 0x02, 0x01,                                                  // length
      0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,                          // file offset
      0x30, 0x09, 0,    0,    0x20, 0x09, 0,    0,                             // stride, main size
      0xFF, 0xFF, 0xFF, 0xFF, 1,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,  // sync, header, subheader
      1,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,                          // user data, edc
      0,    2,    0,    2,    0,    0,    0x28, 0,    0,    0,    0x28, 0,     // templates
      0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(0, std::memcmp(expected, b, 68));
  const ZVX_TRACK_STRUCTURE back = decode_zvx_track(b);
  EXPECT_EQ(back.file_offset, t.file_offset);
  EXPECT_EQ(back.start_frames, -1);
  EXPECT_EQ(back.subheader_template, t.subheader_template);
  // The adr_control value 0x14 set above must come back as ADR 1 and as a data track.
  EXPECT_EQ(back.adr(), 1);
  EXPECT_TRUE(back.is_data());
}

TEST(MountRequest, PathFormWithoutAndWithPassword) {
  auto plain = build_path_mount_request(7, "/img/a.iso");
  // The path starts at byte 9, so this 10-character path gives 9 + 10 + NUL + 3 trailing bytes =
  // 23.
  ASSERT_EQ(plain.size(), std::strlen("/img/a.iso") + 13);
  MountRequestView v;
  ASSERT_EQ(parse_mount_request(plain.data(), plain.size(), &v), STATUS_SUCCESS);
  EXPECT_EQ(v.drive_id, 7u);
  EXPECT_FALSE(v.is_table_form());
  EXPECT_EQ(v.path, "/img/a.iso");
  EXPECT_FALSE(v.password.has_value());

  auto with = build_path_mount_request(1, "/x.uif", "secret");
  // 26 = 9 + "/x.uif" (6) + NUL + "secret" (6) + NUL + 3.
  ASSERT_EQ(with.size(), 6u + 6u + 14u);
  ASSERT_EQ(parse_mount_request(with.data(), with.size(), &v), STATUS_SUCCESS);
  ASSERT_TRUE(v.password.has_value());
  EXPECT_EQ(*v.password, "secret");

  // One byte beyond strlen(path) + 13 makes the byte after the path's NUL an (empty) password.
  plain.push_back(0);
  // The record's own length at byte 0 is raised along with the vector, so that it covers the added
  // byte.
  store_le32(plain.data(), uint32_t(plain.size()));
  ASSERT_EQ(parse_mount_request(plain.data(), plain.size(), &v), STATUS_SUCCESS);
  ASSERT_TRUE(v.password.has_value());
  EXPECT_EQ(*v.password, "");
}

TEST(MountRequest, TableFormLayout) {
  ZVX_TRACK_STRUCTURE a, b;
  a.point = 1;
  b.point = 0xA2;
  auto r = build_table_mount_request(3, "/d/x.bin", "/d/x.cue", {a, b});
  // 230 = 9 header bytes + 64 bytes of table fields + "/d/x.bin" and "/d/x.cue" with their NULs (9
  // each) + two 68-byte entries + 3 trailing bytes.
  ASSERT_EQ(r.size(), 8u + 8u + 68u * 2 + 78u);
  // The table starts at byte 9, and its offsets count from there: length at 0, data path at 4,
  // entry count at 8, entries at 12, descriptor path at 16. Here the length is 218 = 230 - 12, the
  // paths sit at 64 and 73, the entries at 82, and 82 + 136 = 218.
  const uint8_t* t = r.data() + 9;
  EXPECT_EQ(load_le32(t + 0), r.size() - 12);
  EXPECT_EQ(load_le32(t + 4), 64u);
  EXPECT_EQ(load_le32(t + 16), 64u + 9u);
  EXPECT_EQ(load_le32(t + 12), 64u + 9u + 9u);
  // The entries are the last thing in the table, which ends three bytes before the request.
  EXPECT_EQ(load_le32(t + 12) + 68u * 2, load_le32(t + 0));
  MountRequestView v;
  ASSERT_EQ(parse_mount_request(r.data(), r.size(), &v), STATUS_SUCCESS);
  EXPECT_TRUE(v.is_table_form());
  EXPECT_EQ(v.table.data_path, "/d/x.bin");
  EXPECT_EQ(v.table.descriptor_path, "/d/x.cue");
  ASSERT_EQ(v.table.entries_inside(), 2u);
  EXPECT_EQ(v.table.entry(1).point, 0xA2);
}

// Received records whose lengths, offsets or strings leave the bytes passed.
TEST(MountRequest, MalformedRecordsAreRefused) {
  const auto good_path = build_path_mount_request(1, "/a.iso");
  const auto good_table = build_table_mount_request(1, "/a.bin", "/a.cue", {ZVX_TRACK_STRUCTURE{}});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::size_t passed;  // 0 = all
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than the header", std::vector<uint8_t>(good_path.begin(), good_path.begin() + 8), 0});
  {
    auto b = good_path;
    store_le32(b.data(), uint32_t(b.size() + 1));  // length beyond what was passed
    cases.push_back({"length past the bytes", b, 0});
  }
  {
    auto b = good_path;
    store_le32(b.data(), 8);
    cases.push_back({"length below the header", b, 0});
  }
  {
    auto b = good_path;
    // Every byte from the path on becomes 'x', the trailing bytes included, so no NUL is left.
    for (std::size_t i = 9; i < b.size(); ++i) b[i] = 'x';
    cases.push_back({"path without NUL", b, 0});
  }
  {
    auto b = build_path_mount_request(1, "/a.uif", "pw");
    // Byte 18 is the password's NUL: "/a.uif" fills 9..14, its NUL is at 15, and "pw" is at 16 and
    // 17.
    for (std::size_t i = 9 + 6 + 1 + 2; i < b.size(); ++i) b[i] = 'x';  // password NUL and the padding gone
    cases.push_back({"password without NUL", b, 0});
  }
  {
    auto b = good_table;
    store_le32(b.data() + 9, uint32_t(b.size()));  // table longer than the request
    cases.push_back({"table length past the request", b, 0});
  }
  {
    auto b = good_table;
    // This sets a data path offset near the top of the 32-bit range, far past the table.
    store_le32(b.data() + 9 + 4, 0xFFFFFFF0u);
    cases.push_back({"data path offset outside", b, 0});
  }
  {
    auto b = good_table;
    store_le32(b.data() + 9 + 16, load_le32(b.data() + 9) - 1);  // last byte of the table: entry data, no NUL
    b[9 + load_le32(b.data() + 9) - 1] = 'x';
    cases.push_back({"descriptor path NUL outside", b, 0});
  }
  for (const auto& c : cases) {
    MountRequestView v;
    // A passed count of 0 stands for the whole vector.
    const std::size_t passed = c.passed ? c.passed : c.bytes.size();
    EXPECT_EQ(parse_mount_request(c.bytes.data(), passed, &v), kMalformedRecordStatus) << c.name;
  }
}

// The entry count is kept as received, while entries_inside() counts only the entries that lie
// within the table: 1000 against 2.
TEST(MountRequest, EntriesPastTheTableAreCountedOut) {
  auto r = build_table_mount_request(1, "/a.bin", "", {ZVX_TRACK_STRUCTURE{}, ZVX_TRACK_STRUCTURE{}});
  store_le32(r.data() + 9 + 8, 1000);  // count far past the end
  MountRequestView v;
  ASSERT_EQ(parse_mount_request(r.data(), r.size(), &v), STATUS_SUCCESS);
  EXPECT_EQ(v.table.entry_count, 1000u);
  EXPECT_EQ(v.table.entries_inside(), 2u);
}

}  // namespace
}  // namespace corv
