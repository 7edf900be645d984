// READ (10)/(12), READ CD, READ CD MSF, READ CAPACITY and READ FORMAT
// CAPACITIES: CDB decoding, what reaches the image source, and the results.
#include <gtest/gtest.h>

#include "driver/core/scsi/scsi_opcodes.h"
#include "tests/driver_core/scsi/drive_harness.h"

namespace ondrel::scsi_test {
namespace {

// Fixture for the read-command tests. Each test starts with a fresh 1000-sector fake image. The
// test keeps its pointer so it can inspect the sector requests the executor sends and can force
// results through read_result and capacity_result.
class ReadCommands : public DriveTest {
 protected:
  void SetUp() override { image = mount(1000); }  // last LBA 999
  FakeImageSource* image = nullptr;
};

// One CDB together with the single source request it must turn into: sector type, flags byte (byte
// 9 of the READ CD forms), start LBA and sector count.
struct DecodeCase {
  const char* name;
  std::vector<uint8_t> cdb;
  uint32_t expected_type;
  uint8_t flags;
  uint32_t lba, count;
};

// For example, READ (10) carries the LBA big-endian in bytes 2..5 (0x00000102 = 258) and the count
// in bytes 7..8 (3). It reaches the source as type 0 with flags 0x10, and 3 * 2048 = 6144 bytes
// come back. READ CD takes the type from byte 1 shifted right by 2: 0x08 gives 2 and 0x14 gives 5.
// READ CD MSF turns M:S:F into (M*60+S)*75+F-150, and its end address is exclusive, so 00:03:00 to
// 00:03:02 means LBA 75, count 2.
TEST_F(ReadCommands, EachReadCommandDecodesIntoOneSectorRequest) {
  const DecodeCase cases[] = {
      {"READ (10)", {opcode::kRead10, 0, 0, 0, 0x01, 0x02, 0, 0x00, 0x03}, 0, 0x10, 0x102, 3},
      {"READ (12)", {opcode::kRead12, 0, 0, 0, 0, 7, 0, 0, 0, 2}, 0, 0x10, 7, 2},
      // type 2 (Mode 1) in bits 4..2 of byte 1; the sub-channel byte 10 is ignored
      {"READ CD", {opcode::kReadCd, 0x08, 0, 0, 0, 5, 0, 0, 4, 0xF8, 0x01}, 2, 0xF8, 5, 4},
      {"READ CD type 5", {opcode::kReadCd, 0x14, 0, 0, 0, 0, 0, 0, 1, 0x10}, 5, 0x10, 0, 1},
      // 00:02:00 .. 00:02:10 is LBA 0, 10 sectors; 00:03:00 is LBA 75
      {"READ CD MSF", {opcode::kReadCdMsf, 0x10, 0, 0, 2, 0, 0, 2, 10, 0xB8}, 4, 0xB8, 0, 10},
      {"READ CD MSF later", {opcode::kReadCdMsf, 0, 0, 0, 3, 0, 0, 3, 2, 0x10}, 0, 0x10, 75, 2},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    image->sector_calls.clear();
    // The whole buffer length reaches the source unchanged, even though only count * 2048 bytes
    // are expected back.
    const SrbResult r = run(c.cdb, 65536);
    expect_success(r, c.count * 2048);
    ASSERT_EQ(image->sector_calls.size(), 1u);
    const auto& call = image->sector_calls[0];
    EXPECT_EQ(call.expected_type, c.expected_type);
    EXPECT_EQ(call.flags, c.flags);
    EXPECT_EQ(call.lba, c.lba);
    EXPECT_EQ(call.count, c.count);
    EXPECT_EQ(call.buffer_length, 65536u);
    // Checks one byte of the last sector returned against the fake's pattern. For READ (10) that
    // is offset 2048*2+7 = 4103, read from LBA 258+2 = 260. This proves the data came from the
    // requested sectors and not only that it has the right size.
    EXPECT_EQ(r.data[2048 * (c.count - 1) + 7], FakeImageSource::pattern_byte(c.lba + c.count - 1, 7));
  }
}

// With 1000 sectors, 0x03E7 = 999 is the last readable LBA. LBA 0x03E8 = 1000 fails as a loss of
// streaming. A READ (12) of two sectors from 999 crosses the end, so it fails whole and returns no
// partial data.
TEST_F(ReadCommands, TheLastSectorReadsAndTheNextOneIsALossOfStreaming) {
  expect_success(run({opcode::kRead10, 0, 0, 0, 0x03, 0xE7, 0, 0, 1}, 2048), 2048);
  expect_check_condition(run({opcode::kRead10, 0, 0, 0, 0x03, 0xE8, 0, 0, 1}, 2048), sense::kReadErrorStreaming);
  expect_check_condition(run({opcode::kRead12, 0, 0, 0, 0x03, 0xE7, 0, 0, 0, 2}, 4096), sense::kReadErrorStreaming);
  // No sectors asked for: success without data.
  expect_success(run({opcode::kRead10, 0, 0, 0, 0, 0, 0, 0, 0}, 2048), 0);
}

TEST_F(ReadCommands, ReadCdMsfRejectsAStartInTheLeadInAndAnEndBeforeTheStart) {
  // 00:01:74 is frame 149, one before LBA 0.
  expect_check_condition(run({opcode::kReadCdMsf, 0, 0, 0, 1, 74, 0, 2, 5, 0x10}, 2048), sense::kInvalidFieldInCdb);
  // The end 00:02:04 comes before the start 00:02:05, so the field is invalid.
  expect_check_condition(run({opcode::kReadCdMsf, 0, 0, 0, 2, 5, 0, 2, 4, 0x10}, 2048), sense::kInvalidFieldInCdb);
  // Neither rejected MSF range ever reached the source.
  EXPECT_TRUE(image->sector_calls.empty());
  // Equal start and end (00:02:00) means zero sectors: the command succeeds with no data.
  expect_success(run({opcode::kReadCdMsf, 0, 0, 0, 2, 0, 0, 2, 0, 0x10}, 2048), 0);
}

// Only kRange from the source becomes a loss of streaming. Every other failure code becomes
// invalid field in CDB.
TEST_F(ReadCommands, SourceFailuresOtherThanRangeAreInvalidField) {
  const std::pair<uint32_t, SenseCode> cases[] = {
      {read_code::kNotOpen, sense::kInvalidFieldInCdb},   {read_code::kUnsupportedType, sense::kInvalidFieldInCdb},
      {read_code::kRange, sense::kReadErrorStreaming},    {read_code::kMismatch, sense::kInvalidFieldInCdb},
      {read_code::kShortRead, sense::kInvalidFieldInCdb}, {read_code::kNoMemory, sense::kInvalidFieldInCdb},
      {read_code::kNotStored, sense::kInvalidFieldInCdb},
  };
  for (const auto& [code, expected] : cases) {
    SCOPED_TRACE(code);
    image->read_result = code;
    expect_check_condition(run({opcode::kReadCd, 0, 0, 0, 0, 0, 0, 0, 1, 0xF8}, 2352), expected);
  }
}

// The 8 bytes are the big-endian last LBA 999 (0x3E7) and the block length 0x800 = 2048. A 7-byte
// buffer is rejected, not filled short.
TEST_F(ReadCommands, ReadCapacityWritesTheSourcesEightBytes) {
  const SrbResult r = run({opcode::kReadCapacity}, 8);
  expect_success(r, 8);
  EXPECT_EQ(r.returned_hex(), "00 00 03 E7 00 00 08 00");
  expect_check_condition(run({opcode::kReadCapacity}, 7), sense::kInvalidFieldInCdb);
}

// With allocation length 0xFC = 252, 12 bytes come back. They are a 4-byte header giving a list
// length of 8, then one descriptor: block count 0x3E7, type byte 02 and block length 0x000800.
TEST_F(ReadCommands, ReadFormatCapacitiesReportsOneFormattedDescriptor) {
  SrbResult r = run({opcode::kReadFormatCapacities, 0, 0, 0, 0, 0, 0, 0, 0xFC}, 252);
  expect_success(r, 12);
  EXPECT_EQ(r.returned_hex(), "00 00 00 08 00 00 03 E7 02 00 08 00");
  // An allocation length of 6 cuts the same reply to its first six bytes.
  r = run({opcode::kReadFormatCapacities, 0, 0, 0, 0, 0, 0, 0, 6}, 6);
  EXPECT_EQ(r.returned_hex(), "00 00 00 08 00 00");
  // A nonzero capacity result from the source turns into incompatible format.
  image->capacity_result = 1;
  expect_check_condition(run({opcode::kReadFormatCapacities}, 12), sense::kIncompatibleFormat);
}

}  // namespace
}  // namespace ondrel::scsi_test
