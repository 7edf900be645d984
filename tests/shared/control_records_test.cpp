/*
 * Checks the encoders and decoders of control records: a drive list, a drive-info record with and
 * without a path, and the pass-through record in its 32- and 64-bit layouts. Each case encodes a
 * value, checks bytes at fixed offsets, decodes it back, and shows that a truncated or altered
 * record decodes to nothing.
 */
#include "shared/records/control_records.h"

#include <gtest/gtest.h>

#include "shared/records/endian.h"

namespace corv {
namespace {

TEST(DriveList, BytesAndShortBuffers) {
  const auto bytes = encode_drive_list({7});
  // The encoding is three little-endian 32-bit words: 16, 1 and the drive id 7. Passing 11 bytes,
  // one short of them, must not decode.
  const std::vector<uint8_t> expected = {16, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  ASSERT_TRUE(decode_drive_list(bytes.data(), bytes.size()).has_value());
  EXPECT_FALSE(decode_drive_list(bytes.data(), 11).has_value());
}

TEST(DriveInfo, EmptyAndMountedDrive) {
  DRIVE_INFO empty{3, 0, 'E', std::nullopt};
  auto b = encode_drive_info(empty);
  // Without a path the record is just its 16-byte fixed part, with the drive letter at byte 9 and
  // a zero at byte 12.
  ASSERT_EQ(b.size(), 16u);
  EXPECT_EQ(b[9], 'E');
  EXPECT_EQ(load_le32(b.data() + 12), 0u);

  DRIVE_INFO mounted{3, 1, 0, std::string("C:\\a.iso")};
  b = encode_drive_info(mounted);
  // 25 = 16 fixed bytes + the 8 characters of C:\a.iso + its NUL; both the length at 0 and the
  // path offset 16 at byte 12 are checked.
  ASSERT_EQ(b.size(), 25u);
  EXPECT_EQ(load_le32(b.data()), 25u);
  EXPECT_EQ(load_le32(b.data() + 12), 16u);
  auto back = decode_drive_info(b.data(), b.size());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->path, mounted.path);
  EXPECT_EQ(back->prevent, 1);

  b.back() = 'x';  // path no longer terminated inside the record
  EXPECT_FALSE(decode_drive_info(b.data(), b.size()).has_value());
  // 15 bytes cannot hold even the fixed part.
  EXPECT_FALSE(decode_drive_info(b.data(), 15).has_value());
}

TEST(PassThrough, BothWidthsCarryTheSameFields) {
  SCSI_PASS_THROUGH r;
  r.length = 56;
  r.target_id = 3;
  r.cdb_length = 6;
  r.sense_info_length = 18;
  r.data_in = 1;
  r.data_transfer_length = 36;
  r.time_out_value = 10;
  r.data_buffer = 0x60;
  r.sense_info_offset = 0x48;
  r.cdb[0] = 0x12;
  r.cdb[4] = 36;
  for (bool is32 : {false, true}) {
    uint8_t bytes[56];
    encode_pass_through(r, bytes, is32);
    const SCSI_PASS_THROUGH back = decode_pass_through(bytes, is32);
    EXPECT_EQ(back.target_id, 3);
    EXPECT_EQ(back.data_transfer_length, 36u);
    EXPECT_EQ(back.data_buffer, 0x60u);
    EXPECT_EQ(back.sense_info_offset, 0x48u);
    EXPECT_EQ(back.cdb[0], 0x12);
    EXPECT_EQ(back.cdb[4], 36);
    EXPECT_EQ(load_le32(bytes + 12), 36u) << "DataTransferLength sits at 12 in both widths";
  }
  // The 32-bit layout fits in 44 bytes and the 64-bit one needs 56; the CDB sits 8 bytes further
  // on in the wider one.
  uint8_t b32[44];
  encode_pass_through(r, b32, true);
  EXPECT_EQ(b32[28], 0x12) << "32-bit CDB at 28";
  uint8_t b64[56];
  encode_pass_through(r, b64, false);
  EXPECT_EQ(b64[36], 0x12) << "64-bit CDB at 36";
}

}  // namespace
}  // namespace corv
