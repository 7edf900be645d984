// TEST UNIT READY, INQUIRY, START STOP UNIT, PREVENT ALLOW MEDIUM REMOVAL, the
// commands without data, and the "needs medium" rule.
#include <gtest/gtest.h>

#include "driver/core/scsi/inquiry_data.h"
#include "driver/core/scsi/scsi_opcodes.h"
#include "tests/driver_core/scsi/drive_harness.h"

namespace ondrel::scsi_test {
namespace {

// Uses DriveTest's run, mount, unmount and expect_* helpers on a single drive.
class BasicCommands : public DriveTest {};

// Commands marked "needs medium", with a CDB that would succeed on a medium.
const std::vector<std::vector<uint8_t>> kNeedsMedium = {
    {opcode::kReadFormatCapacities, 0, 0, 0, 0, 0, 0, 0, 12},
    {opcode::kReadCapacity},
    {opcode::kRead10, 0, 0, 0, 0, 0, 0, 0, 1},
    {opcode::kReadSubChannel},
    {opcode::kReadToc},
    {opcode::kReadDiscInformation},
    {opcode::kReadTrackInformation, 1, 0, 0, 0, 1},
    {opcode::kRead12, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {opcode::kReadDvdStructure, 0, 0, 0, 0, 0, 0, 1},
    {opcode::kReadCdMsf, 0, 0, 0, 2, 0, 0, 2, 1, 0x10},
    {opcode::kReadCd, 0, 0, 0, 0, 0, 0, 0, 1, 0x10},
};

// The first pass uses an empty drive. The second mounts an image and marks it not open. In both,
// every listed command must fail with MEDIUM NOT PRESENT.
TEST_F(BasicCommands, CommandsThatNeedAMediumFailOnAnEmptyDriveAndOnAClosedImage) {
  for (int closed = 0; closed < 2; ++closed) {
    if (closed) mount(400000)->open = false;
    for (const auto& cdb : kNeedsMedium) {
      SCOPED_TRACE(testing::Message() << "opcode " << hex(cdb.data(), 1) << " closed " << closed);
      expect_check_condition(run(cdb, 4096), sense::kMediumNotPresent);
    }
  }
  // The same commands work once a medium is there (a DVD for READ DVD
  // STRUCTURE, a CD for READ SUB-CHANNEL).
  for (const auto& cdb : kNeedsMedium) {
    SCOPED_TRACE(hex(cdb.data(), 1));
    // Following the comment above, mount(400000) gives the DVD and mount(1000) the CD.
    mount(cdb[0] == opcode::kReadDvdStructure ? 400000 : 1000);
    EXPECT_EQ(run(cdb, 4096).srb.srb_status, srb_status::kSuccess);
  }
}

// With no medium mounted, each of these commands succeeds with a 64-byte buffer.
TEST_F(BasicCommands, CommandsAboutTheDriveItselfWorkWithoutAMedium) {
  const std::vector<std::vector<uint8_t>> cdbs = {
      {opcode::kInquiry},
      {opcode::kGetConfiguration},
      {opcode::kGetEventStatusNotification, 1, 0, 0, 0x10},
      {opcode::kModeSense10, 0, 0x3F},
      {opcode::kReportKey, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8},
      {opcode::kMechanismStatus, 0, 0, 0, 0, 0, 0, 0, 0, 8},
      {opcode::kSetCdSpeed},
      {opcode::kVerify10},
      {opcode::kStartStopUnit},
      {opcode::kPreventAllowMediumRemoval},
  };
  for (const auto& cdb : cdbs) {
    SCOPED_TRACE(hex(cdb.data(), 1));
    EXPECT_EQ(run(cdb, 64).srb.srb_status, srb_status::kSuccess);
  }
}

// TEST UNIT READY tracks mount and unmount, while operation code 18 fails with MEDIUM NOT PRESENT
// either way.
TEST_F(BasicCommands, TestUnitReadyFollowsTheMediumAndOperationCode18NeverSucceeds) {
  expect_check_condition(run({opcode::kTestUnitReady}, 0), sense::kMediumNotPresent);
  expect_check_condition(run({opcode::kMediumNotPresent18}, 0), sense::kMediumNotPresent);
  mount(1000);
  expect_success(run({opcode::kTestUnitReady}, 0), 0);
  expect_check_condition(run({opcode::kMediumNotPresent18}, 0), sense::kMediumNotPresent);
  unmount();
  expect_check_condition(run({opcode::kTestUnitReady}, 0), sense::kMediumNotPresent);
}

// 36 bytes written as two hex digits plus a separating space each, so the first n bytes take 3n −
// 1 characters.
constexpr char kInquiryHex[] =
    "05 80 02 02 20 00 00 10 51 75 6F 72 76 61 6E 65 56 69 72 74 75 61 6C 20 44 56 44 2D 52 4F 4D 20 31 2E 30 41";

TEST_F(BasicCommands, InquiryReturnsTheStandardDataUpToTheAllocation) {
  struct Case {
    uint8_t flags, page;
    uint32_t allocation;
    bool ok;
    uint32_t returned;
  };
  // Allocation 5 cuts the data to 5 bytes. EVPD with page 0x80 still returns standard data, and
  // allocation 0 returns none. The CmdDt bit, or a page given without EVPD, is rejected.
  const Case cases[] = {
      {0x00, 0x00, 96, true, 36}, {0x00, 0x00, 5, true, 5},  {0x01, 0x80, 96, true, 36},  // EVPD: standard data too
      {0x00, 0x00, 0, true, 0},   {0x02, 0x00, 96, false, 0},                             // CmdDt
      {0x03, 0x00, 96, false, 0}, {0x00, 0x01, 96, false, 0},                             // page without EVPD
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.flags) << "/" << int(c.page) << "/" << c.allocation);
    const SrbResult r = run({opcode::kInquiry, c.flags, c.page, 0, uint8_t(c.allocation)}, c.allocation);
    if (!c.ok) {
      expect_check_condition(r, sense::kInvalidFieldInCdb);
      continue;
    }
    expect_success(r, c.returned);
    // Worked example: 5 returned bytes compare the first 14 characters. 0 is handled separately
    // because 3 × 0 − 1 would underflow.
    EXPECT_EQ(r.returned_hex(), std::string(kInquiryHex).substr(0, c.returned == 0 ? 0 : c.returned * 3 - 1));
    // The rest of the buffer is cleared.
    for (std::size_t i = c.returned; i < r.data.size(); ++i) ASSERT_EQ(r.data[i], 0) << i;
  }
  // The driver's kInquiryData table must match the expected string exactly.
  EXPECT_EQ(hex(kInquiryData.data(), kInquiryData.size()), kInquiryHex);
}

// Eject (LoEj) and stop both keep the image mounted and readable. Only the media event reported
// afterwards differs.
TEST_F(BasicCommands, StartStopUnitRaisesMediaRemovalButKeepsTheImageReadable) {
  struct Case {
    uint8_t byte4;
    const char* event;  // GET EVENT STATUS NOTIFICATION for the media class afterwards
  };
  const Case cases[] = {
      {0x02, "00 06 04 14 03 01 00 00"},  // LoEj: tray open
      {0x00, "00 06 04 14 03 00 00 00"},  // stop: no medium
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte4));
    mount(1000);
    // Reads and discards the "new media" event, so the next notification reports the start/stop
    // result.
    run({opcode::kGetEventStatusNotification, 1, 0, 0, 0x10, 0, 0, 0, 8}, 8);  // consume "new media"
    expect_success(run({opcode::kStartStopUnit, 0, 0, 0, c.byte4}, 0), 0);
    expect_success(run({opcode::kTestUnitReady}, 0), 0);
    expect_success(run({opcode::kRead10, 0, 0, 0, 0, 0, 0, 0, 1}, 2048), 2048);
    EXPECT_EQ(run({opcode::kGetEventStatusNotification, 1, 0, 0, 0x10, 0, 0, 0, 8}, 8).returned_hex(), c.event);
  }
}

TEST_F(BasicCommands, StartStopUnitPowerConditionRaisesAPowerEvent) {
  // The power condition is taken from the upper nibble of byte 4: 0x30 gives 3.
  run({opcode::kStartStopUnit, 0, 0, 0, 0x30}, 0);  // power condition 3
  const SrbResult r = run({opcode::kGetEventStatusNotification, 1, 0, 0, 0x04, 0, 0, 0, 8}, 8);
  EXPECT_EQ(r.returned_hex(), "00 06 02 14 01 03 00 00");
  // The same condition again is no change, so no new event.
  run({opcode::kStartStopUnit, 0, 0, 0, 0x30}, 0);
  EXPECT_EQ(run({opcode::kGetEventStatusNotification, 1, 0, 0, 0x04, 0, 0, 0, 8}, 8).returned_hex(),
            "00 06 02 14 00 03 00 00");
}

// Bit 0 of byte 4 sets prevent and bit 1 sets persistent prevent. 0x03 sets both. 0x02 clears
// prevent and keeps persistent prevent at 1.
TEST_F(BasicCommands, PreventAllowStoresBothBits) {
  expect_success(run({opcode::kPreventAllowMediumRemoval, 0, 0, 0, 0x03}, 0), 0);
  EXPECT_EQ(drive.prevent, 1);
  EXPECT_EQ(drive.persistent_prevent, 1);
  run({opcode::kPreventAllowMediumRemoval, 0, 0, 0, 0x02}, 0);
  EXPECT_EQ(drive.prevent, 0);
  EXPECT_EQ(drive.persistent_prevent, 1);
}

// WRITE (10) is refused as an invalid field. VERIFY and SET CD SPEED succeed and transfer 0 bytes
// despite buffers of 2048 and 16.
TEST_F(BasicCommands, WriteFailsWhileVerifyAndSetCdSpeedSucceedWithoutData) {
  mount(1000);
  expect_check_condition(run({opcode::kWrite10, 0, 0, 0, 0, 0, 0, 0, 1}, 2048), sense::kInvalidFieldInCdb);
  expect_success(run({opcode::kVerify10, 0, 0, 0, 0, 0, 0, 0, 1}, 2048), 0);
  expect_success(run({opcode::kSetCdSpeed, 0, 0xFF, 0xFF}, 16), 0);
}

}  // namespace
}  // namespace ondrel::scsi_test
