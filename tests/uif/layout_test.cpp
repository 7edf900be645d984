// The byte layouts of the trailer, the block record and the tag head, checked
// against the documented offsets.
#include <gtest/gtest.h>

#include "shared/uif/block_record.h"
#include "shared/uif/tag.h"
#include "shared/uif/trailer.h"
#include "tests/uif/uif_fixture.h"

namespace corv {
namespace {

// Each field gets a distinct value so that a byte written to the wrong offset or in the wrong
// order breaks the comparison below; the multi-byte values show the little-endian order, e.g.
// version 0x0403 must appear as 0x03, 0x04.
TEST(UifLayout, TrailerBytesSitAtTheirOffsets) {
  UifTrailer t;
  t.version = 0x0403;
  t.image_type = 9;
  t.flags = 1;
  t.unit_count = 0x11223344;
  t.unit_size = 2048;
  t.last_unit_bytes = 10;
  t.tag_area_offset = 0x0102030405060708ull;
  t.tag_area_length = 0xAABBCCDD;
  for (int i = 0; i < 16; ++i) t.digest[i] = static_cast<uint8_t>(0xF0 + i);
  t.key_index = 0x21;
  t.method = 2;
  t.key_selector = 15;
  uint8_t bytes[64];
  encode_uif_trailer(t, bytes);
  // Expected layout: bytes 0 to 3 hold the signature and 4 to 7 hold 64. Then version at 8, image
  // type at 10, flags at 12, unit count at 16, unit size at 20 (2048 is 0x00, 0x08), last unit
  // bytes at 24, tag area offset at 28, tag area length at 36 and the digest at 40 to 55. Key
  // index, method and key selector sit at 56 to 58, and 59 to 63 are zero.
  const uint8_t expected[64] = {
      'b', 'b', 'i', 's', 64, 0, 0, 0, 0x03, 0x04, 9, 0, 1, 0, 0, 0,              // 0..15
      0x44, 0x33, 0x22, 0x11, 0x00, 0x08, 0, 0, 10, 0, 0, 0, 0x08, 0x07, 0x06, 0x05,  // 16..31
      0x04, 0x03, 0x02, 0x01, 0xDD, 0xCC, 0xBB, 0xAA,                              // 32..39
      0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
      0x21, 2, 15, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), bytes));

  // Decoding the encoded bytes must give back the values set above.
  const UifTrailer back = decode_uif_trailer(bytes);
  EXPECT_EQ(back.version, t.version);
  EXPECT_EQ(back.image_type, t.image_type);
  EXPECT_EQ(back.unit_count, t.unit_count);
  EXPECT_EQ(back.tag_area_offset, t.tag_area_offset);
  EXPECT_EQ(back.tag_area_length, t.tag_area_length);
  EXPECT_EQ(back.digest, t.digest);
  EXPECT_EQ(back.key_selector, t.key_selector);
}

// The offset has a nonzero upper 32-bit word, so the 8-byte field at the start of the 24-byte
// record is really tested.
TEST(UifLayout, BlockRecordMatchesTheDocumentedBytes) {
  const UifBlockRecord r{0x0000000100000200ull, 0x3000, 7, 128, uif_block::kCompressedData};
  uint8_t bytes[24];
  encode_uif_block_record(r, bytes);
  const auto expected = uif_test::record_bytes({{r.offset, r.stored_size, r.first_unit, r.unit_count, r.flags}});
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes));
  const UifBlockRecord back = decode_uif_block_record(bytes);
  EXPECT_EQ(back.offset, r.offset);
  EXPECT_EQ(back.stored_size, r.stored_size);
  EXPECT_EQ(back.first_unit, r.first_unit);
  EXPECT_EQ(back.unit_count, r.unit_count);
  // 5 is the value of kCompressedData; the next two checks fix the raw value at 1 and the zero-run
  // value at 3.
  EXPECT_EQ(back.flags, 5u);
  EXPECT_EQ(uif_block::kRawData, 1u);
  EXPECT_EQ(uif_block::kZeroRun, 3u);
}

// Traced cases: 1 unit with 10 last bytes gives 10. Last 0 means a full last unit, so 2 units give
// 4096. 129 units with last 1 give 128 full units plus 1. Zero units give 0 whatever the last
// count is. 0xFFFFFFFF units must be multiplied in 64 bits.
TEST(UifLayout, StreamSizeFromUnits) {
  struct Case {
    uint32_t units, unit_size, last;
    uint64_t size;
  };
  const Case cases[] = {{1, 2048, 10, 10}, {2, 2048, 0, 4096}, {129, 2048, 1, 128 * 2048 + 1}, {0, 2048, 0, 0},
                        {0, 2048, 5, 0},  {0xFFFFFFFF, 2048, 0, 0xFFFFFFFFull * 2048}};
  for (const Case& c : cases) {
    UifTrailer t;
    t.unit_count = c.units;
    t.unit_size = c.unit_size;
    t.last_unit_bytes = c.last;
    EXPECT_EQ(uif_stream_size(t), c.size) << c.units << " units, last " << c.last;
  }
}

}  // namespace
}  // namespace corv
