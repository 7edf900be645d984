// SCSI pass-through on the bus and on a drive, in both record widths and both
// forms (data inside the system buffer, and the caller's own data buffer).
#include "driver/core/scsi/inquiry_data.h"
#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "tests/control/control_fixture.h"

namespace ondrel::control_test {
namespace {

// The sense area size every helper reserves between the record and the data.
constexpr uint32_t kSenseLength = 32;

// Where the sense and data bytes lie after a record of the caller's width.
uint32_t sense_offset(bool is32) { return uint32_t(corv::pass_through_size(is32)); }
// For a 64-bit record of size R, sense occupies bytes R to R+31 and the data starts at R+32.
uint32_t data_offset(bool is32) { return sense_offset(is32) + kSenseLength; }

// A buffered pass-through laid out as record, sense, data; the input is the
// record alone, the output the whole layout.
Answer buffered(LoadedDriver& d, corv::platform::Device& device, PassThrough pt, bool is32) {
  // The sense and data offsets are overwritten here, so callers pass only the CDB, the direction
  // and the data length.
  pt.sense_length = kSenseLength;
  pt.sense_offset = sense_offset(is32);
  pt.data_offset = data_offset(is32);
  // Only the record is sent as input; the output length covers the record, the sense and the full
  // data length.
  return d.call(device, {corv::IOCTL_SCSI_PASS_THROUGH, encode_record(pt, is32), data_offset(is32) + pt.data_length,
                         is32, {}});
}

// A direct pass-through: the record and sense in the system buffer, the data
// in the caller's buffer of `direct_size` bytes.
Answer direct(LoadedDriver& d, corv::platform::Device& device, PassThrough pt, bool is32, uint32_t direct_size) {
  pt.sense_length = kSenseLength;
  pt.sense_offset = sense_offset(is32);
  // The data goes to the caller's buffer, so the output length covers only the record and the
  // sense.
  pt.pointer_value = 0x00007FFFDEAD0000ull;  // any value: the daemon never follows it
  return d.call(device, {corv::IOCTL_SCSI_PASS_THROUGH_DIRECT, encode_record(pt, is32), data_offset(is32), is32,
                         std::vector<uint8_t>(direct_size, 0xEE)});
}

// Returns empty when the output does not reach the requested bytes, so the comparison fails and
// nothing past the end is read.
std::vector<uint8_t> data_of(const Answer& a, bool is32, uint32_t length) {
  if (a.output.size() < data_offset(is32) + length) return {};
  return {a.output.begin() + data_offset(is32), a.output.begin() + data_offset(is32) + length};
}

TEST_F(ControlTest, InquiryIsTheSameInBothWidths) {
  std::vector<uint8_t> answers[2];
  for (bool is32 : {false, true}) {
    SCOPED_TRACE(is32 ? "32-bit caller" : "64-bit caller");
    // The allocation is 96 bytes while the drive answers with 36; the record reports 36, but
    // Information counts the whole output of data_offset + 96.
    Answer a = buffered(driver(), driver().bus_device(), {inquiry_cdb(96), 0, 0, 1, 96}, is32);
    ASSERT_EQ(a.status, corv::STATUS_SUCCESS);
    EXPECT_EQ(a.information, data_offset(is32) + 96) << "Information is the output length";
    const corv::SCSI_PASS_THROUGH r = decode_record(a.output, is32);
    EXPECT_EQ(r.scsi_status, 0);
    EXPECT_EQ(r.data_transfer_length, 36u);
    // Indexing by is32 stores the 64-bit result at 0 and the 32-bit result at 1.
    answers[is32] = data_of(a, is32, 36);
  }
  EXPECT_EQ(answers[0], std::vector<uint8_t>(kInquiryData.begin(), kInquiryData.end()));
  EXPECT_EQ(answers[0], answers[1]);
}

TEST_F(ControlTest, BusPassThroughRefusals) {
  // A second drive makes slot 1 present, so the checks that fail really fail on target and path,
  // not on a lack of drives.
  driver().set_count(2);
  struct Case {
    const char* name;
    PassThrough pt;
    bool is32;
    uint32_t input_trim;  // bytes cut off the record
    uint32_t output;      // 0: the layout's own size
    corv::NTSTATUS status;
  };
  const PassThrough inquiry{inquiry_cdb(36), 0, 0, 1, 36};
  PassThrough target16 = inquiry;
  target16.target_id = 16;
  PassThrough target5 = inquiry;  // slot 5 holds no drive
  target5.target_id = 5;
  PassThrough path1 = inquiry;
  path1.path_id = 1;
  // Trimming one byte leaves 55 and 43 bytes, one short of the 64-bit and 32-bit records; an
  // output of 40 is smaller than the record input.
  const Case cases[] = {
      {"TargetId 16", target16, false, 0, 0, corv::STATUS_INVALID_PARAMETER},
      {"empty slot", target5, false, 0, 0, corv::STATUS_INVALID_PARAMETER},
      {"PathId 1", path1, true, 0, 0, corv::STATUS_INVALID_PARAMETER},
      {"55-byte record", inquiry, false, 1, 0, corv::STATUS_INVALID_PARAMETER},
      {"43-byte record", inquiry, true, 1, 0, corv::STATUS_INVALID_PARAMETER},
      {"input above output", inquiry, false, 0, 40, corv::STATUS_BUFFER_TOO_SMALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> record = encode_record(c.pt, c.is32);
    record.resize(record.size() - c.input_trim);
    // An output of 0 in a case means the layout's own size: data_offset + data_length.
    const uint32_t output = c.output != 0 ? c.output : data_offset(c.is32) + c.pt.data_length;
    Answer a = driver().call(driver().bus_device(), {corv::IOCTL_SCSI_PASS_THROUGH, record, output, c.is32, {}});
    EXPECT_EQ(a.status, c.status);
    // A refusal moves no bytes, so Information stays 0.
    EXPECT_EQ(a.information, 0u);
  }
}

TEST_F(ControlTest, BuffersOutsideTheCallersBytesAreRefused) {
  auto& drive = *driver().drive_in_slot(0)->self;
  const uint32_t record = uint32_t(corv::pass_through_size(false));
  struct Case {
    const char* name;
    uint32_t data_offset, data_length, sense_offset, sense_length, output;
  };
  // Each case falls outside the output: data one byte over it, an offset far past it, a length of
  // 0xFFFFFFFF that wraps when added to the offset in 32 bits, and sense ending one byte beyond
  // it.
  const Case cases[] = {
      {"data past the output", record, 36, 0, 0, record + 35},
      {"data offset past the output", 0x7FFFFFF0, 36, 0, 0, record + 36},
      {"data length wrapping", record, 0xFFFFFFFF, 0, 0, record + 36},
      {"sense past the output", record, 36, record + 36, 32, record + 36 + 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassThrough pt{inquiry_cdb(36), 0, 0, 1, c.data_length, c.data_offset, c.sense_length, c.sense_offset};
    Answer a = driver().call(drive, {corv::IOCTL_SCSI_PASS_THROUGH, encode_record(pt, false), c.output, false, {}});
    EXPECT_EQ(a.status, corv::STATUS_INVALID_PARAMETER);
  }
  // Direct form: a transfer longer than the caller's buffer.
  Answer a = direct(driver(), drive, {inquiry_cdb(96), 0, 0, 1, 96}, false, 95);
  EXPECT_EQ(a.status, corv::STATUS_INVALID_PARAMETER);
}

TEST_F(ControlTest, ReadOfAnIsoReturnsTheImageBytes) {
  ASSERT_EQ(driver().mount_path(first_drive_id(), iso_path()).status, corv::STATUS_SUCCESS);
  const std::vector<uint8_t> image = corv::testing::read_file(iso_path());
  const uint32_t lba = 16, count = 32;
  // 32 sectors from LBA 16 cover bytes 32768 to 98304 of the image, 65536 bytes in all.
  ASSERT_GE(image.size(), (lba + count) * 2048u);
  const std::vector<uint8_t> expected(image.begin() + lba * 2048, image.begin() + (lba + count) * 2048);
  auto& drive = *driver().drive_in_slot(0)->self;

  for (bool is32 : {false, true}) {
    SCOPED_TRACE(is32 ? "32-bit caller" : "64-bit caller");
    // The buffered read goes through the bus with target 0 and path 0, and the direct read goes to
    // the drive device itself; both must return the same bytes.
    Answer b = buffered(driver(), driver().bus_device(), {read10_cdb(lba, count), 0, 0, 1, count * 2048}, is32);
    ASSERT_EQ(b.status, corv::STATUS_SUCCESS);
    EXPECT_EQ(decode_record(b.output, is32).data_transfer_length, count * 2048);
    EXPECT_EQ(data_of(b, is32, count * 2048), expected);

    Answer d = direct(driver(), drive, {read10_cdb(lba, count), 0, 0, 1, count * 2048}, is32, count * 2048);
    ASSERT_EQ(d.status, corv::STATUS_SUCCESS);
    EXPECT_EQ(decode_record(d.output, is32).scsi_status, 0);
    EXPECT_EQ(decode_record(d.output, is32).data_transfer_length, count * 2048);
    EXPECT_EQ(d.direct, expected);
  }
}

TEST_F(ControlTest, FailingCommandReturnsCheckConditionAndSense) {
  auto& drive = *driver().drive_in_slot(0)->self;
  // TEST UNIT READY transfers no data; with no medium mounted it still completes with
  // STATUS_SUCCESS and reports its failure in the SCSI status and sense.
  Answer a = buffered(driver(), drive, {test_unit_ready_cdb(), 0, 0, 0, 0}, false);
  ASSERT_EQ(a.status, corv::STATUS_SUCCESS);
  const corv::SCSI_PASS_THROUGH r = decode_record(a.output, false);
  EXPECT_EQ(r.scsi_status, 2) << "check condition";
  // The record's sense length reports the full 32 bytes that were reserved.
  EXPECT_EQ(r.sense_info_length, kSenseLength);
  const uint8_t* sense = a.output.data() + sense_offset(false);
  EXPECT_EQ(sense[0], 0x70);
  EXPECT_EQ(sense[2] & 0x0F, 0x02) << "not ready";
  EXPECT_EQ(sense[12], 0x3A) << "medium not present";
}

}  // namespace
}  // namespace ondrel::control_test
