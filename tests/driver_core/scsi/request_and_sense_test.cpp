// Request functions, status conventions and the forms of sense data.
#include <gtest/gtest.h>

#include "driver/core/scsi/scsi_opcodes.h"
#include "tests/driver_core/scsi/drive_harness.h"

namespace ondrel::scsi_test {
namespace {

// No image is mounted unless a test mounts one, so TEST UNIT READY reports that no medium is
// present.
class RequestAndSense : public DriveTest {};

// One SRB function code, with the srb_status and NTSTATUS the executor must return for it.
struct FunctionCase {
  uint8_t function;
  uint8_t srb_status;
  corv::NTSTATUS status;
};

// Covers two named non-SCSI functions that are refused, one that succeeds, and an unlisted code
// (0x20). Each outcome is checked by its status pair alone.
TEST_F(RequestAndSense, RequestFunctionsOtherThanExecuteScsi) {
  const FunctionCase cases[] = {
      {srb_function::kIoControl, 0x86, corv::STATUS_INVALID_DEVICE_REQUEST},
      {srb_function::kReleaseDevice, 0x01, corv::STATUS_SUCCESS},
      {srb_function::kShutdown, 0x06, corv::STATUS_INVALID_DEVICE_REQUEST},
      {0x20, 0x06, corv::STATUS_INVALID_DEVICE_REQUEST},
  };
  for (const FunctionCase& c : cases) {
    SCOPED_TRACE(int(c.function));
    // The 18-byte sense buffer starts filled with kFill, so any write to it would show.
    const SrbResult r = run_srb(drive, Cdb{{0x00}, 0, 18, {}, c.function});
    EXPECT_EQ(r.srb.srb_status, c.srb_status);
    EXPECT_EQ(r.status, c.status);
    // None of these writes sense data, not even the IO control refusal.
    EXPECT_EQ(r.sense, std::vector<uint8_t>(18, kFill));
  }
}

// Claiming returns the drive's device object through the SRB data buffer and sets device_claimed.
TEST_F(RequestAndSense, ClaimHandsOutTheDeviceObjectAndMarksTheDriveClaimed) {
  int device = 0;
  drive.device_object = &device;
  ScsiRequestBlock srb;
  srb.function = srb_function::kClaimDevice;
  EXPECT_EQ(execute_srb(drive, srb), corv::STATUS_SUCCESS);
  EXPECT_EQ(srb.srb_status, srb_status::kSuccess);
  EXPECT_EQ(static_cast<void*>(srb.data_buffer), static_cast<void*>(&device));
  EXPECT_EQ(drive.device_claimed, 1);
}

TEST_F(RequestAndSense, FixedSenseIsFourteenBytesAndLeavesTheRestOfTheBuffer) {
  const SrbResult r = run({opcode::kTestUnitReady}, 0);
  EXPECT_EQ(r.srb.srb_status, 0x82);
  // Fixed format 0x70 with sense key 02, an additional length of 06 and ASC 3A comes to 14 bytes.
  // The last 4 bytes of the 18-byte buffer keep the fill value.
  EXPECT_EQ(hex(r.sense), "70 00 02 00 00 00 00 06 00 00 00 00 3A 00 CC CC CC CC");
}

// A sense buffer shorter than the 14 bytes needed is left untouched, but the status is the same. A
// buffer of exactly 14 bytes gets the full sense.
TEST_F(RequestAndSense, SenseIsOmittedWhenTheBufferIsShorterThanFourteenBytes) {
  for (uint32_t sense_length : {0u, 8u, 13u}) {
    SCOPED_TRACE(sense_length);
    const SrbResult r = run_srb(drive, Cdb{{opcode::kTestUnitReady}, 0, sense_length});
    EXPECT_EQ(r.srb.srb_status, 0x82);
    EXPECT_EQ(r.sense, std::vector<uint8_t>(sense_length, kFill));
  }
  const SrbResult exact = run_srb(drive, Cdb{{opcode::kTestUnitReady}, 0, 14});
  EXPECT_EQ(hex(exact.sense), "70 00 02 00 00 00 00 06 00 00 00 00 3A 00");
}

// Unlike the fixed sense above, this path zeroes all 24 bytes. It reports an additional length of
// 0x0A (18 bytes) and ASC/ASCQ 30 02.
TEST_F(RequestAndSense, ReadDvdStructureClearsTheWholeSenseBufferAndReportsTenAdditionalBytes) {
  mount(1000);  // a CD: DVD structures are not available
  const SrbResult r = run_srb(drive, Cdb{{opcode::kReadDvdStructure, 0, 0, 0, 0, 0, 0, 0, 0, 8}, 8, 24});
  expect_check_condition(r, sense::kIncompatibleFormat);
  EXPECT_EQ(hex(r.sense), "70 00 02 00 00 00 00 0A 00 00 00 00 30 02 00 00 00 00 00 00 00 00 00 00");
}

// REQUEST SENSE is among the codes treated as unknown. The SRB status says the command is not
// supported, but the NTSTATUS is still success and the sense holds invalid field.
TEST_F(RequestAndSense, UnknownOperationCodesAreRejectedWithInvalidField) {
  mount(1000);
  for (uint8_t code : {opcode::kRequestSense, uint8_t(0x04), uint8_t(0x35), uint8_t(0xA0), uint8_t(0xFF)}) {
    SCOPED_TRACE(int(code));
    const SrbResult r = run({code}, 64);
    EXPECT_EQ(r.srb.srb_status, srb_status::kCommandNotSupported);
    EXPECT_EQ(r.srb.data_transfer_length, 0u);
    EXPECT_EQ(r.status, corv::STATUS_SUCCESS);
    EXPECT_EQ(r.sense_code(), sense::kInvalidFieldInCdb);
  }
}

// Whatever status the caller left in the block is overwritten with success before the command
// runs.
TEST_F(RequestAndSense, StatusStartsAsSuccessWhateverTheCallerLeftInIt) {
  mount(1000);
  ScsiRequestBlock srb;
  srb.srb_status = 0x00;  // a pass-through block arrives with status 0
  srb.cdb[0] = opcode::kTestUnitReady;
  execute_srb(drive, srb);
  EXPECT_EQ(srb.srb_status, srb_status::kSuccess);
}

// A transfer length of 4096 with a null buffer must end with zero bytes transferred. The CDB bytes
// are set in one shared block so that each listed command sees a usable field.
TEST_F(RequestAndSense, ATransferLengthWithoutADataBufferReturnsNothing) {
  mount(1000);
  for (uint8_t code : {opcode::kInquiry, opcode::kRead10, opcode::kReadCapacity, opcode::kModeSense10,
                       opcode::kMechanismStatus, opcode::kSendKey}) {
    SCOPED_TRACE(int(code));
    ScsiRequestBlock srb;
    srb.cdb[0] = code;
    srb.cdb[8] = 1;     // READ (10) count 1, MECHANISM STATUS allocation
    srb.cdb[2] = 0x3F;  // MODE SENSE: all pages
    srb.cdb[10] = 6;    // SEND KEY: RPC structure
    srb.data_transfer_length = 4096;
    srb.data_buffer = nullptr;
    execute_srb(drive, srb);
    EXPECT_EQ(srb.data_transfer_length, 0u);
  }
}

}  // namespace
}  // namespace ondrel::scsi_test
