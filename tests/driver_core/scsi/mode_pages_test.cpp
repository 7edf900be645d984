// MODE SENSE and MODE SELECT over the drive's mode pages.
#include <gtest/gtest.h>

#include "driver/core/scsi/scsi_opcodes.h"
#include "tests/driver_core/scsi/drive_harness.h"

namespace ondrel::scsi_test {
namespace {

// MODE SENSE(10) puts the page byte in byte 2 (page control in bits 7..6, page code in bits 5..0)
// and the length in bytes 7..8; MODE SENSE(6) puts the length in byte 4. MODE SELECT(10) defaults
// byte 1 to 0x10, the PF bit, and passes its list as data_out.
class ModePages : public DriveTest {
 protected:
  SrbResult sense10(uint8_t page_byte, uint32_t length = 256) {
    return run({opcode::kModeSense10, 0, page_byte, 0, 0, 0, 0, uint8_t(length >> 8), uint8_t(length)}, length);
  }
  SrbResult sense6(uint8_t page_byte, uint32_t length = 255) {
    return run({opcode::kModeSense6, 0, page_byte, 0, uint8_t(length)}, length);
  }
  SrbResult select10(std::vector<uint8_t> list, uint8_t flags = 0x10) {
    const uint32_t n = uint32_t(list.size());
    return run({opcode::kModeSelect10, flags, 0, 0, 0, 0, 0, uint8_t(n >> 8), uint8_t(n)}, n, std::move(list));
  }
};

constexpr char kCapabilities[] = "2A 18 3F 00 75 7F 29 00 16 00 01 00 02 00 16 00 00 18 00 00 00 00 00 01 00 00";
constexpr char kErrorRecoveryDefault[] = "01 0A 01 00 00 00 00 00 00 00 00 00";
constexpr char kCdParameters[] = "0D 06 00 00 00 3C 00 4B";
constexpr char kPowerConditionOff[] = "1A 0A 00 00 00 00 00 00 00 00 00 00";

// The 10-byte header's length 0x40 = 64 counts bytes after its own 2 bytes: 6 header + 26 + 12 + 8
// + 12 = 64, so 66 are transferred, with pages ordered 2A, 01, 0D, 1A.
TEST_F(ModePages, AllPagesInOrderBehindTheTenByteHeader) {
  const SrbResult r = sense10(0x3F);
  expect_success(r, 66);
  EXPECT_EQ(r.returned_hex(), std::string("00 40 00 00 00 00 00 00 ") + kCapabilities + " " + kErrorRecoveryDefault +
                                  " " + kCdParameters + " " + kPowerConditionOff);
  // Cleared behind the answer.
  for (std::size_t i = 66; i < r.data.size(); ++i) ASSERT_EQ(r.data[i], 0) << i;
}

// The 6-byte header's length byte is the answer size minus 1: 0x1D = 4 + 26 - 1. Page byte 0x81 is
// page control 2, the default values of page 01.
TEST_F(ModePages, SinglePagesBehindTheSixByteHeader) {
  const std::pair<uint8_t, std::string> cases[] = {
      {0x2A, std::string("1D 00 00 00 ") + kCapabilities},
      {0x01, std::string("0F 00 00 00 ") + kErrorRecoveryDefault},
      {0x0D, std::string("0B 00 00 00 ") + kCdParameters},
      {0x1A, std::string("0F 00 00 00 ") + kPowerConditionOff},
      {0x81, std::string("0F 00 00 00 ") + kErrorRecoveryDefault},  // default values
  };
  for (const auto& [page, expected] : cases) {
    SCOPED_TRACE(int(page));
    EXPECT_EQ(sense6(page).returned_hex(), expected);
  }
  // A 10-byte allocation truncates the answer but the header still gives the full length, 0x3D = 4
  // + 58 - 1.
  EXPECT_EQ(sense6(0x3F, 10).returned_hex(), "3D 00 00 00 2A 18 3F 00 75 7F");
}

TEST_F(ModePages, ChangeableValuesAndAZeroLengthReturnNothing) {
  // Page control 1 transfers nothing and leaves the whole buffer at kFill.
  SrbResult r = sense10(0x7F);  // page control 1
  expect_success(r, 0);
  EXPECT_EQ(r.data, std::vector<uint8_t>(256, kFill));
  expect_success(sense10(0x3F, 0), 0);
}

// An unknown page reports kCommandNotSupported as srb_status rather than kCommandFailed, still
// with invalid field in CDB sense.
TEST_F(ModePages, APageTheDriveDoesNotHaveIsRejected) {
  for (uint8_t page : {uint8_t(0x00), uint8_t(0x05), uint8_t(0x0E), uint8_t(0x3E)}) {
    SCOPED_TRACE(int(page));
    const SrbResult r = sense10(page);
    EXPECT_EQ(r.srb.srb_status, srb_status::kCommandNotSupported);
    EXPECT_EQ(r.srb.data_transfer_length, 0u);
    EXPECT_EQ(r.sense_code(), sense::kInvalidFieldInCdb);
  }
}

// The PS bit in a sent page code is ignored, so 0x81 sets page 01. Page 01 comes back with bytes
// 2, 3 and 8 as sent but byte 7 reading 03 instead of FF; page 1A comes back as sent. Page control
// 2 (0x81) and 3 (0xDA) both still give the built-in values.
TEST_F(ModePages, ValuesSetByModeSelectComeBackAsCurrentButNotAsDefault) {
  const std::vector<uint8_t> list = {
      0, 0, 0, 0, 0, 0, 0, 0,                                            // header, no block descriptors
      0x81, 0x0A, 0x20, 0x05, 0, 0, 0, 0xFF, 0x07, 0, 0, 0,              // page 01 (PS bit set)
      0x1A, 0x0A, 0, 0x03, 0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x0C, 0x0D,  // page 1A
  };
  expect_success(select10(list), uint32_t(list.size()));
  EXPECT_EQ(sense10(0x01).returned_hex(), "00 12 00 00 00 00 00 00 01 0A 20 05 00 00 00 03 07 00 00 00");
  EXPECT_EQ(sense10(0x1A).returned_hex(), "00 12 00 00 00 00 00 00 1A 0A 00 03 01 02 03 04 0A 0B 0C 0D");
  EXPECT_EQ(sense10(0x81).returned_hex(), std::string("00 12 00 00 00 00 00 00 ") + kErrorRecoveryDefault);
  EXPECT_EQ(sense10(0xDA).returned_hex(), std::string("00 12 00 00 00 00 00 00 ") + kPowerConditionOff);

  // Idle alone: the standby timer is not reported.
  select10({0, 0, 0, 0, 0, 0, 0, 0, 0x1A, 0x0A, 0, 0x02, 0, 0, 0, 9, 0, 0, 0, 7});
  EXPECT_EQ(sense10(0x1A).returned_hex(), "00 12 00 00 00 00 00 00 1A 0A 00 02 00 00 00 09 00 00 00 00");
}

// The 6-byte header is 4 bytes, and its byte 3 gives an 8-byte block descriptor that is skipped
// before the pages; page 0D is passed over while page 01 is applied.
TEST_F(ModePages, SixByteModeSelectSkipsBlockDescriptorsAndOtherPages) {
  const std::vector<uint8_t> list = {
      0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x08, 0,  // header with an 8-byte block descriptor
      0x0D, 0x06, 9, 9, 9, 9, 9, 9,            // page 0D: not settable, skipped
      0x01, 0x0A, 0x44, 0x02, 0, 0, 0, 1, 3, 0, 0, 0,
  };
  const SrbResult r = run({opcode::kModeSelect6, 0x10, 0, 0, uint8_t(list.size())}, uint32_t(list.size()), list);
  EXPECT_EQ(r.srb.srb_status, srb_status::kSuccess);
  EXPECT_EQ(sense6(0x01).returned_hex(), "0F 00 00 00 01 0A 44 02 00 00 00 01 03 00 00 00");
}

// Page 01 declares 8 bytes, under its needed 10, so it is skipped; page 1A declares 10 bytes with
// only 9 present, so the walk stops. Both pages keep their built-in values.
TEST_F(ModePages, TheWalkStopsAtAPageThatRunsPastTheListAndSkipsShortPages) {
  select10({0, 0, 0, 0, 0, 0, 0, 0,
            0x01, 0x08, 0x55, 0x55, 0, 0, 0, 0, 0, 0,   // page 01 of 8 bytes: too short to use
            0x1A, 0x0A, 0, 0x03, 0, 0, 0, 1, 0, 0, 0,   // page 1A one byte short of its length
  });
  EXPECT_EQ(sense10(0x01).returned_hex(), std::string("00 12 00 00 00 00 00 00 ") + kErrorRecoveryDefault);
  EXPECT_EQ(sense10(0x1A).returned_hex(), std::string("00 12 00 00 00 00 00 00 ") + kPowerConditionOff);
}

// Each list holds a valid page 01 with byte 2 set to 0x77; the failing cases are PF clear, SP set,
// a parameter list length of 21 over a 20-byte buffer, 7 bytes under the 8-byte header, and a
// six-byte list of 3 under its 4-byte header.
TEST_F(ModePages, ModeSelectChecksItsFieldsBeforeUsingAnyPage) {
  const std::vector<uint8_t> page01 = {0x01, 0x0A, 0x77, 0x09, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> list(8, 0);
  list.insert(list.end(), page01.begin(), page01.end());
  struct Case {
    const char* name;
    std::vector<uint8_t> cdb;
    uint32_t transfer_length;
  };
  const Case cases[] = {
      {"PF clear", {opcode::kModeSelect10, 0x00, 0, 0, 0, 0, 0, 0, 20}, 20},
      {"SP set", {opcode::kModeSelect10, 0x11, 0, 0, 0, 0, 0, 0, 20}, 20},
      {"list longer than the buffer", {opcode::kModeSelect10, 0x10, 0, 0, 0, 0, 0, 0, 21}, 20},
      {"list shorter than the header", {opcode::kModeSelect10, 0x10, 0, 0, 0, 0, 0, 0, 7}, 20},
      {"six-byte list shorter than its header", {opcode::kModeSelect6, 0x10, 0, 0, 3}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_check_condition(run(c.cdb, c.transfer_length, list), sense::kInvalidFieldInCdb);
    // error_recovery still 1, the built-in byte 2 of page 01, shows that no page of a rejected
    // list was applied.
    EXPECT_EQ(drive.mode_pages.error_recovery, 1);
  }
}

}  // namespace
}  // namespace ondrel::scsi_test
