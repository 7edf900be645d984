// GET EVENT STATUS NOTIFICATION and MECHANISM STATUS.
#include <gtest/gtest.h>

#include "driver/core/scsi/scsi_opcodes.h"
#include "tests/driver_core/scsi/drive_harness.h"

namespace ondrel::scsi_test {
namespace {

// Notification class bits for byte 4 of the CDB: power management and media.
constexpr uint8_t kPower = 0x04;
constexpr uint8_t kMedia = 0x10;

class Events : public DriveTest {
 protected:
  // Byte 1 value 0x01 asks for a polled answer. Each poll must succeed and yields only the
  // transferred bytes as hex.
  std::string poll(uint8_t classes, uint32_t length = 8) {
    const SrbResult r = run({opcode::kGetEventStatusNotification, 0x01, 0, 0, classes, 0, 0, 0, uint8_t(length)}, length);
    EXPECT_EQ(r.srb.srb_status, srb_status::kSuccess);
    return r.returned_hex();
  }
  // set_power_status is called with drive.lock held.
  void raise_power_event(uint8_t status) {
    std::lock_guard<std::mutex> guard(drive.lock);
    set_power_status(drive, status);
  }
};

// Answer layout: length 6, class in byte 2 (04 media), supported classes 0x14 in byte 3, event
// code in byte 4 and status in byte 5 (02 present). Each event shows once, and the next poll
// reports event 0 with the same status.
TEST_F(Events, MediaEventsAreReportedOnceAfterMountAndUnmount) {
  mount(1000);
  EXPECT_EQ(poll(kMedia), "00 06 04 14 02 02 00 00");  // new media, present
  EXPECT_EQ(poll(kMedia), "00 06 04 14 00 02 00 00");
  unmount();
  EXPECT_EQ(poll(kMedia), "00 06 04 14 03 00 00 00");  // media removal, no medium
  EXPECT_EQ(poll(kMedia), "00 06 04 14 00 00 00 00");
}

// A pending power event (code 01, status 03) is answered before the pending media event; once both
// are consumed the answer falls back to the power class with no event.
TEST_F(Events, PowerEventsComeFirstWhenBothClassesAreAsked) {
  mount(1000);
  raise_power_event(3);
  EXPECT_EQ(poll(kPower | kMedia), "00 06 02 14 01 03 00 00");
  EXPECT_EQ(poll(kPower | kMedia), "00 06 04 14 02 02 00 00");
  EXPECT_EQ(poll(kPower | kMedia), "00 06 02 14 00 03 00 00");  // nothing pending: power status
}

TEST_F(Events, OnlyTheRequestedClassesAreReported) {
  mount(1000);
  // Power only: the pending media event is not reported and stays pending.
  EXPECT_EQ(poll(kPower), "00 06 02 14 00 01 00 00");
  EXPECT_EQ(poll(kMedia), "00 06 04 14 02 02 00 00");
  // Neither class: the short "no event" answer.
  EXPECT_EQ(poll(0x00), "00 02 80 14");
  EXPECT_EQ(poll(0x02), "00 02 80 14");
}

// A 4-byte allocation transfers only the header yet still consumes the event. With 16 allowed, 8
// are transferred and bytes 8..15 are zeroed rather than left at kFill.
TEST_F(Events, TheAnswerIsCutToTheTransferLengthAndTheEventStillConsumed) {
  mount(1000);
  EXPECT_EQ(poll(kMedia, 4), "00 06 04 14");
  EXPECT_EQ(poll(kMedia), "00 06 04 14 00 02 00 00");
  const SrbResult r = run({opcode::kGetEventStatusNotification, 1, 0, 0, kMedia, 0, 0, 0, 16}, 16);
  expect_success(r, 8);
  EXPECT_EQ(hex(r.data.data() + 8, 8), "00 00 00 00 00 00 00 00");  // cleared behind the answer
}

// With the tray closed all 16 bytes are zero; after START STOP UNIT with the eject bit (byte 4
// value 0x02), byte 1 reads 0x10. An allocation length (byte 9) or a transfer length under 8 fails
// as an invalid field.
TEST_F(Events, MechanismStatusReportsTheDoorAndChecksBothLengths) {
  mount(1000);
  SrbResult r = run({opcode::kMechanismStatus, 0, 0, 0, 0, 0, 0, 0, 0, 16}, 16);
  expect_success(r, 16);
  EXPECT_EQ(r.data, std::vector<uint8_t>(16, 0));

  run({opcode::kStartStopUnit, 0, 0, 0, 0x02}, 0);  // eject: tray open
  r = run({opcode::kMechanismStatus, 0, 0, 0, 0, 0, 0, 0, 0, 8}, 8);
  expect_success(r, 8);
  EXPECT_EQ(r.returned_hex(), "00 10 00 00 00 00 00 00");

  expect_check_condition(run({opcode::kMechanismStatus, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 8), sense::kInvalidFieldInCdb);
  expect_check_condition(run({opcode::kMechanismStatus, 0, 0, 0, 0, 0, 0, 0, 0, 8}, 7), sense::kInvalidFieldInCdb);
}

}  // namespace
}  // namespace ondrel::scsi_test
