// ZELL_TRACK_STRUCTURE and DISC_LAYOUT bytes, and the block cache.
#include <gtest/gtest.h>

#include <cstring>

#include "shared/records/endian.h"
#include "tray/imagelib/layout/disc_layout.h"
#include "tray/imagelib/raw/zell_cache_array.h"

namespace corv {
namespace {

// Each field is given a distinct value so that its bytes can be found at a fixed offset in the
// encoded record.
TEST(ZellTrackTest, BytesAtTheirOffsets) {
  ZELL_TRACK_STRUCTURE t;
  t.session = 2;
  t.adr_control = 0x14;
  t.tno = 3;
  t.point = 7;
  t.min = 4;
  t.sec = 5;
  t.frame = 6;
  t.set_address_frames(300 * 4500 + 59 * 75 + 74);  // 300 minutes: more than a byte holds
  t.track_mode = 2;
  t.length = 0x01020304;
  t.file_offset = 0x0102030405060708ull;
  t.stride = 2336;
  t.main_sector_size = 2336;
  t.sync_stored = -1;
  t.header_stored = -1;
  t.subheader_stored = 1;
  t.user_data_stored = 1;
  t.edc_ecc_stored = 1;
  t.header_template = {0, 0, 0, 2};
  t.subheader_template = {1, 2, 3, 4, 5, 6, 7, 8};
  t.start_frames = 123456;
  t.pregap = 75;
  uint8_t b[zell_track::kSize];
  // The buffer is filled with 0xCC first, so any byte the encoder does not write would show up in
  // the checks.
  std::memset(b, 0xCC, sizeof b);
  encode_zell_track(t, b);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b[3], 7);
  EXPECT_EQ(b[7], 1);   // 300 / 256
  EXPECT_EQ(b[8], 44);  // 300 mod 256
  EXPECT_EQ(b[9], 59);
  EXPECT_EQ(b[10], 74);
  EXPECT_EQ(b[11], 2);
  EXPECT_EQ(load_le32(b + 12), 0x01020304u);
  EXPECT_EQ(load_le64(b + 16), 0x0102030405060708ull);
  // The stored flags are signed 32-bit little-endian values, and -1 must survive as -1.
  EXPECT_EQ(load_le32s(b + 32), -1);
  EXPECT_EQ(load_le32s(b + 40), 1);
  // The header template's last byte is at offset 55 and the subheader template's third byte is at
  // offset 58.
  EXPECT_EQ(b[55], 2);
  EXPECT_EQ(b[58], 3);
  EXPECT_EQ(load_le32(b + 64), 123456u);
  EXPECT_EQ(load_le32(b + 68), 75u);
  // Bytes 72 to 119 are padding that the encoder writes as zeros over the 0xCC fill.
  for (int i = 72; i < 120; ++i) EXPECT_EQ(b[i], 0) << i;
  const ZELL_TRACK_STRUCTURE back = decode_zell_track(b);
  EXPECT_EQ(back.address_frames(), 300u * 4500 + 59 * 75 + 74);
  uint8_t again[zell_track::kSize];
  encode_zell_track(back, again);
  // Decoding and re-encoding gives identical bytes, so the 300-minute address survives the round
  // trip.
  EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
}

TEST(DiscLayoutTest, BuiltLayoutsAndTheirChecks) {
  std::vector<ZELL_TRACK_STRUCTURE> entries(3);
  entries[1].point = 1;
  const DISC_LAYOUT with_paths = BuildDiscLayout("/d/data.img", "/d/desc.ccd", entries);
  // The size is a 64-byte header, two 11-character paths each with a NUL, and three 120-byte
  // entries: 64 + 12 + 12 + 360 = 448.
  ASSERT_EQ(with_paths.bytes.size(), 11u + 11 + 120 * 3 + 66);
  DiscLayoutView v;
  ASSERT_TRUE(ParseDiscLayout(with_paths.bytes.data(), with_paths.bytes.size(), &v));
  EXPECT_EQ(v.total_length, with_paths.bytes.size());
  EXPECT_EQ(v.data_path, "/d/data.img");
  EXPECT_EQ(v.description_path, "/d/desc.ccd");
  // The data path begins right after the header. The description path follows at 64 + 12, and the
  // entries at 88.
  EXPECT_EQ(load_le32(with_paths.bytes.data() + 4), 64u);
  EXPECT_EQ(load_le32(with_paths.bytes.data() + 16), 64u + 12);
  EXPECT_EQ(v.entries_offset, 64u + 24);
  EXPECT_EQ(v.entry_count, 3u);
  EXPECT_TRUE(v.entry_inside(2));
  // entry_inside accepts indexes 0 to 2 for three entries.
  EXPECT_FALSE(v.entry_inside(3));
  EXPECT_EQ(v.entry(1).point, 1);

  const DISC_LAYOUT no_description = BuildDiscLayout("/x.nrg", "", entries);
  ASSERT_TRUE(ParseDiscLayout(no_description.bytes.data(), no_description.bytes.size(), &v));
  // An empty description path is stored as offset 0, not as an empty string.
  EXPECT_EQ(load_le32(no_description.bytes.data() + 16), 0u);
  EXPECT_TRUE(v.description_path.empty());

  const DISC_LAYOUT sourced = BuildSourceDiscLayout(nullptr, entries);
  // With no paths, the record is the 64-byte header followed by the entries.
  EXPECT_EQ(sourced.bytes.size(), 64u + 120 * 3);
  ASSERT_TRUE(ParseDiscLayout(sourced.bytes.data(), sourced.bytes.size(), &v));
  EXPECT_FALSE(v.has_data_path);

  // Header checks against the bytes present.
  std::vector<uint8_t> b = with_paths.bytes;
  EXPECT_FALSE(ParseDiscLayout(b.data(), b.size() - 1, &v));  // length beyond the bytes
  // 63 bytes is less than the 64-byte header.
  EXPECT_FALSE(ParseDiscLayout(b.data(), 63, &v));
  store_le32(b.data(), 63);
  // A total length field of 63, smaller than the header, is refused even though enough bytes are
  // present.
  EXPECT_FALSE(ParseDiscLayout(b.data(), b.size(), &v));
  b = with_paths.bytes;
  store_le32(b.data() + 4, uint32_t(b.size()));  // data path offset at the end
  EXPECT_FALSE(ParseDiscLayout(b.data(), b.size(), &v));
  b = with_paths.bytes;
  // With every path byte overwritten, no terminating NUL remains, so the parse is refused.
  std::memset(b.data() + 64, 'x', b.size() - 64);  // no NUL after the paths
  EXPECT_FALSE(ParseDiscLayout(b.data(), b.size(), &v));
}

TEST(ZellCacheArrayTest, OldestBlocksLeaveFirst) {
  // The second argument matches the bytes per sector in each inserted vector: 16 sectors take 16 *
  // 4 bytes here.
  ZellCacheArray cache(8, 4);
  for (uint64_t i = 0; i < 10; ++i) cache.Insert(i * 16, i * 16 + 15, std::vector<uint8_t>(16 * 4, uint8_t(i)));
  ASSERT_EQ(cache.BlockCount(), 8u);
  // Ten inserts into eight slots drop the two oldest blocks, so block 2, covering sectors 32 to
  // 47, is now first.
  EXPECT_EQ(cache.Block(0).first, 32u);  // blocks 0 and 1 were dropped
  EXPECT_EQ(cache.Find(0, 3), nullptr);
  ASSERT_NE(cache.Find(40, 47), nullptr);
  EXPECT_EQ(cache.Find(40, 47)->data[0], 2);
  EXPECT_EQ(cache.Find(47, 48), nullptr);  // spans two blocks
  // A newer block holding the same sectors is found first; a hit does not reorder.
  cache.Insert(40, 41, std::vector<uint8_t>(2 * 4, 99));
  EXPECT_EQ(cache.Find(40, 41)->data[0], 99);
  // The ninth block pushed out the oldest one, at 32, so Block(0) now starts at 48.
  EXPECT_EQ(cache.Block(0).first, 48u);
}

TEST(ZellCacheArrayTest, BudgetInSectors) {
  // The third argument caps the total sectors held, 40 here, and one byte stands for each sector.
  ZellCacheArray cache(8, 1, 40);
  cache.Insert(0, 15, std::vector<uint8_t>(16));
  cache.Insert(16, 31, std::vector<uint8_t>(16));
  EXPECT_EQ(cache.BlockCount(), 2u);
  cache.Insert(32, 47, std::vector<uint8_t>(16));  // 48 > 40: the oldest goes
  ASSERT_EQ(cache.BlockCount(), 2u);
  EXPECT_EQ(cache.Block(0).first, 16u);
  // A 41-sector block is over the 40-sector cap, so it is not inserted and nothing is evicted.
  cache.Insert(100, 140, std::vector<uint8_t>(41));  // larger than the budget: not cached
  EXPECT_EQ(cache.BlockCount(), 2u);
  EXPECT_EQ(cache.Find(100, 100), nullptr);
  // A 40-sector block fills the cap alone, so both older blocks are evicted.
  cache.Insert(100, 139, std::vector<uint8_t>(40));  // exactly the budget: everything else goes
  ASSERT_EQ(cache.BlockCount(), 1u);
  EXPECT_EQ(cache.Block(0).first, 100u);
}

}  // namespace
}  // namespace corv
