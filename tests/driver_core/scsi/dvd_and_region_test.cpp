// READ DVD STRUCTURE, REPORT KEY and SEND KEY (the DVD region state).
#include <gtest/gtest.h>

#include "driver/core/scsi/scsi_opcodes.h"
#include "tests/driver_core/scsi/drive_harness.h"

namespace ondrel::scsi_test {
namespace {

// Drive fixture with a helper that issues READ DVD STRUCTURE.
class DvdStructure : public DriveTest {
 protected:
  // Layer in byte 6, format in byte 7, allocation length in bytes 8..9, with an 18-byte sense
  // buffer.
  SrbResult read_structure(uint8_t format, uint8_t layer, uint32_t length) {
    return run_srb(drive, Cdb{{opcode::kReadDvdStructure, 0, 0, 0, 0, 0, layer, format, uint8_t(length >> 8),
                               uint8_t(length)},
                              length,
                              18});
  }
};

TEST_F(DvdStructure, LayerZeroStructuresOfADvdImage) {
  mount(400000);  // last LBA 399999 = 0x61A7F
  SrbResult r = read_structure(0x00, 0, 4096);
  // The header length 0x0802 counts the 2050 bytes after the length field, hence 2052 transferred;
  // everything from byte 21 on must be zero, not kFill.
  expect_success(r, 2052);
  EXPECT_EQ(hex(r.data.data(), 21), "08 02 00 00 01 02 01 10 00 03 00 00 00 09 1A 81 00 00 00 00 00");
  for (std::size_t i = 21; i < 2052; ++i) ASSERT_EQ(r.data[i], 0) << i;

  r = read_structure(0x01, 0, 4096);
  expect_success(r, 8);
  EXPECT_EQ(r.returned_hex(), "00 06 00 00 00 00 00 00");

  r = read_structure(0x04, 0, 4096);
  expect_success(r, 2052);
  EXPECT_EQ(hex(r.data.data(), 4), "08 02 00 00");
  for (std::size_t i = 4; i < 2052; ++i) ASSERT_EQ(r.data[i], 0) << i;

  // A 100-byte allocation keeps the full-size header but transfers only 100 bytes.
  r = read_structure(0x00, 0, 100);
  expect_success(r, 100);
  EXPECT_EQ(hex(r.data.data(), 4), "08 02 00 00");
}

// Each failure also checks the sense shape: additional length 10 in byte 7, making 18 bytes, with
// bytes 14..17 zero.
TEST_F(DvdStructure, FailuresUseTheLongSenseForm) {
  struct Case {
    const char* name;
    uint32_t sectors;  // 0 = empty drive
    uint8_t format, layer;
    SenseCode sense;
  };
  const Case cases[] = {
      {"empty drive", 0, 0x00, 0, sense::kMediumNotPresent},
      {"CD image", 1000, 0x00, 0, sense::kIncompatibleFormat},
      {"unsupported format", 400000, 0x02, 0, sense::kInvalidFieldInCdb},
      {"layer 1", 400000, 0x00, 1, sense::kInvalidFieldInCdb},
      {"layer 1 copyright", 400000, 0x01, 1, sense::kInvalidFieldInCdb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A sectors value of 0 removes the image instead of mounting an empty one.
    if (c.sectors == 0) {
      unmount();
    } else {
      mount(c.sectors);
    }
    const SrbResult r = read_structure(c.format, c.layer, 2052);
    expect_check_condition(r, c.sense);
    EXPECT_EQ(r.sense[7], 10);
    EXPECT_EQ(hex(r.sense.data() + 14, 4), "00 00 00 00");
  }
}

// Format 0xFF succeeds with nothing transferred on both a CD and a DVD image.
TEST_F(DvdStructure, FormatFFSucceedsWithoutDataOnAnyMedium) {
  for (uint32_t sectors : {1000u, 400000u}) {
    mount(sectors);
    expect_success(read_structure(0xFF, 0, 2052), 0);
  }
}

// REPORT KEY puts its one-byte allocation length in byte 9 and the key format in byte 10; SEND KEY
// passes its parameter list as data_out with a length equal to the list's size.
class RegionKeys : public DriveTest {
 protected:
  SrbResult report(uint8_t key_format, uint32_t length = 8) {
    return run({opcode::kReportKey, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(length), key_format}, length);
  }
  SrbResult send(uint8_t key_format, std::vector<uint8_t> data) {
    const uint32_t n = uint32_t(data.size());
    return run({opcode::kSendKey, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(n), key_format}, n, std::move(data));
  }
  int saves = 0;
  corv::NTSTATUS save_status = corv::STATUS_SUCCESS;
  // The hook counts calls, checks it receives this fixture's drive and returns save_status, so a
  // test can make the save fail.
  void SetUp() override {
    drive.save_properties = [this](DriveContext& d) {
      EXPECT_EQ(&d, &drive);
      ++saves;
      return save_status;
    };
  }
};

TEST_F(RegionKeys, ReportKeyReturnsTheRpcStateWithoutAMedium) {
  const SrbResult r = report(0x08);
  expect_success(r, 8);
  // Format 0x08 with nothing mounted: length field 6, byte 4 reads 0x25 and the region mask in
  // byte 5 is 0xFF.
  EXPECT_EQ(r.returned_hex(), "00 06 00 00 25 FF 01 00");
  EXPECT_EQ(report(0xC8).returned_hex(), "00 06 00 00 25 FF 01 00");  // only bits 5..0 are the format
  EXPECT_EQ(report(0x08, 5).returned_hex(), "00 06 00 00 25");
  for (uint8_t format : {0x00, 0x01, 0x05, 0x06, 0x3F}) expect_check_condition(report(format), sense::kInvalidFieldInCdb);
}

// Each SEND KEY with format 0x06 takes the mask from parameter byte 4 and calls the save hook
// once. The reported byte 4 reads 0x65 for masks other than 0xFF and goes back to 0x25 once 0xFF
// is sent.
TEST_F(RegionKeys, SendKeySetsTheRegionSavesItAndReportKeyShowsIt) {
  const std::pair<uint8_t, const char*> cases[] = {
      {0xFE, "00 06 00 00 65 FE 01 00"},
      {0xFF, "00 06 00 00 25 FF 01 00"},
      {0x7F, "00 06 00 00 65 7F 01 00"},
  };
  int expected_saves = 0;
  for (const auto& [mask, reported] : cases) {
    SCOPED_TRACE(int(mask));
    const SrbResult r = send(0x06, {0x00, 0x06, 0, 0, mask, 0, 0, 0});
    expect_success(r, 0);
    EXPECT_EQ(saves, ++expected_saves);
    EXPECT_EQ(report(0x08).returned_hex(), reported);
  }
}

// The state could not be stored: the command ends with a write error, and the
// state set stays in effect.
TEST_F(RegionKeys, SendKeyWhoseSaveFailsReportsAWriteErrorAndKeepsTheRegion) {
  // The hook's STATUS_DISK_FULL becomes a write error sense, yet the mask 0xFB is already in
  // effect.
  save_status = corv::STATUS_DISK_FULL;
  expect_check_condition(send(0x06, {0x00, 0x06, 0, 0, 0xFB, 0, 0, 0}), sense::kWriteError);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(report(0x08).returned_hex(), "00 06 00 00 65 FB 01 00");
}

// A 7-byte list and a list whose length field says 5 instead of 6 both fail on parameter list
// length; format 0x02 fails as an invalid field. None of them saves or changes the mask.
TEST_F(RegionKeys, SendKeyRefusesShortParameterListsAndOtherFormatsWithoutSaving) {
  expect_check_condition(send(0x06, {0x00, 0x06, 0, 0, 0xFE, 0, 0}), sense::kParameterListLength);
  expect_check_condition(send(0x06, {0x00, 0x05, 0, 0, 0xFE, 0, 0, 0}), sense::kParameterListLength);
  expect_check_condition(send(0x02, {0x00, 0x06, 0, 0, 0xFE, 0, 0, 0}), sense::kInvalidFieldInCdb);
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(report(0x08).returned_hex(), "00 06 00 00 25 FF 01 00");
}

// With no hook set, SEND KEY just skips the save and still succeeds.
TEST_F(RegionKeys, SendKeyWorksWithoutASaveHook) {
  drive.save_properties = nullptr;
  expect_success(send(0x06, {0x00, 0x06, 0, 0, 0xFD, 0, 0, 0}), 0);
  EXPECT_EQ(report(0x08).returned_hex(), "00 06 00 00 65 FD 01 00");
}

}  // namespace
}  // namespace ondrel::scsi_test
