// READ TOC, READ DISC INFORMATION, READ TRACK INFORMATION, READ SUB-CHANNEL:
// the executor's decoding and copying (the answers themselves come from the
// image source).
#include <gtest/gtest.h>

#include "driver/core/scsi/scsi_opcodes.h"
#include "tests/driver_core/scsi/drive_harness.h"

namespace ondrel::scsi_test {
namespace {

// Every test starts with a 1000-sector CD image whose information answer is the 34 bytes 0x01
// through 0x22.
class DiscInfoCommands : public DriveTest {
 protected:
  void SetUp() override {
    image = mount(1000);
    for (int i = 0; i < 34; ++i) image->info_answer.push_back(uint8_t(i + 1));
  }
  FakeImageSource* image = nullptr;
};

// Byte 1 bit 1 selects MSF; the format comes from the low bits of byte 2 (0xF5 gives 5), falling
// back to the top two bits of byte 9 when byte 2 gives 0; byte 6 is the starting track.
TEST_F(DiscInfoCommands, ReadTocPassesMsfStartAndFormat) {
  struct Case {
    uint8_t byte1, byte2, byte6, byte9;
    bool msf;
    uint8_t start, format;
  };
  const Case cases[] = {
      {0x02, 0x00, 0x00, 0x00, true, 0, 0},
      {0x00, 0x01, 0x00, 0x00, false, 0, 1},
      {0x00, 0x00, 0x00, 0x40, false, 0, 1},  // format from the top bits of byte 9
      {0x00, 0x00, 0x00, 0x80, false, 0, 2},
      {0x00, 0x02, 0x05, 0x40, false, 5, 2},  // byte 2 wins when it is not 0
      {0x02, 0xF5, 0xAA, 0x00, true, 0xAA, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.byte1) << " " << int(c.byte2) << " " << int(c.byte9));
    image->toc_calls.clear();
    // The allocation length 20 sits in byte 8 and reaches the source unchanged as its length.
    const SrbResult r = run({opcode::kReadToc, c.byte1, c.byte2, 0, 0, 0, c.byte6, 0, 20, c.byte9}, 20);
    expect_success(r, 20);
    ASSERT_EQ(image->toc_calls.size(), 1u);
    EXPECT_EQ(image->toc_calls[0].msf, c.msf);
    EXPECT_EQ(image->toc_calls[0].start, c.start);
    EXPECT_EQ(image->toc_calls[0].format, c.format);
    EXPECT_EQ(image->toc_calls[0].length, 20u);
  }
  // A nonzero result from the source turns into CHECK CONDITION with invalid field in CDB.
  image->info_result = 3;
  expect_check_condition(run({opcode::kReadToc, 0, 2}, 20), sense::kInvalidFieldInCdb);
}

// The answer is 34 bytes: a 100-byte transfer returns all of it and reports 34, a 10-byte transfer
// returns the first ten.
TEST_F(DiscInfoCommands, DiscAndTrackInformationAreCopiedUpToTheTransferLength) {
  const std::vector<uint8_t> cdbs[] = {{opcode::kReadDiscInformation}, {opcode::kReadTrackInformation, 1, 0, 0, 0, 1}};
  for (const auto& cdb : cdbs) {
    SCOPED_TRACE(hex(cdb.data(), 1));
    SrbResult r = run(cdb, 100);
    expect_success(r, 34);
    EXPECT_EQ(r.returned(), image->info_answer);
    r = run(cdb, 10);
    expect_success(r, 10);
    EXPECT_EQ(r.returned_hex(), "01 02 03 04 05 06 07 08 09 0A");
  }
  image->info_result = 1;
  for (const auto& cdb : cdbs) expect_check_condition(run(cdb, 100), sense::kInvalidFieldInCdb);
}

TEST_F(DiscInfoCommands, TrackInformationPassesAddressTypeAndAddress) {
  const std::tuple<uint8_t, std::vector<uint8_t>, uint8_t, uint32_t> cases[] = {
      {0x00, {0x00, 0x00, 0x01, 0x2C}, 0, 300},
      {0x01, {0x00, 0x00, 0x00, 0x02}, 1, 2},
      {0xFE, {0x12, 0x34, 0x56, 0x78}, 2, 0x12345678},  // only bits 1..0 of byte 1
  };
  for (const auto& [byte1, address, type, value] : cases) {
    image->track_calls.clear();
    run({opcode::kReadTrackInformation, byte1, address[0], address[1], address[2], address[3]}, 34);
    ASSERT_EQ(image->track_calls.size(), 1u);
    EXPECT_EQ(image->track_calls[0].address_type, type);
    EXPECT_EQ(image->track_calls[0].address, value);
    EXPECT_EQ(image->track_calls[0].length, 1024u);
  }
}

// On a CD the answer is a 4-byte header even when 16 bytes are allowed, and a 2-byte transfer
// still succeeds; after a 360000-sector mount the command fails with incompatible format.
TEST_F(DiscInfoCommands, SubChannelAnswersTheHeaderOnCdsAndFailsOnDvds) {
  SrbResult r = run({opcode::kReadSubChannel, 0, 0x40, 1}, 16);
  expect_success(r, 4);
  EXPECT_EQ(r.returned_hex(), "00 15 00 00");
  expect_success(run({opcode::kReadSubChannel}, 2), 2);
  mount(360000);
  expect_check_condition(run({opcode::kReadSubChannel}, 16), sense::kIncompatibleFormat);
}

}  // namespace
}  // namespace ondrel::scsi_test
