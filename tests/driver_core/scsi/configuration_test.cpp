// The feature list, the profile switch on mount and unmount, and GET
// CONFIGURATION.
#include <gtest/gtest.h>

#include "driver/core/scsi/scsi_opcodes.h"
#include "shared/records/endian.h"
#include "tests/driver_core/scsi/drive_harness.h"

namespace ondrel::scsi_test {
namespace {

// Drive fixture with a helper that issues GET CONFIGURATION.
class Configuration : public DriveTest {
 protected:
  // Byte 1 is the request type, bytes 2..3 the starting feature and bytes 7..8 the allocation
  // length, both big-endian. Only the low 16 bits of length reach the CDB, while the full value
  // sizes the data buffer; the default 512 exceeds the full 104-byte list.
  SrbResult get_configuration(uint8_t type, uint16_t start, uint32_t length = 512) {
    return run({opcode::kGetConfiguration, type, uint8_t(start >> 8), uint8_t(start), 0, 0, 0, uint8_t(length >> 8),
                uint8_t(length)},
               length);
  }
};

// One feature descriptor: code from bytes 0..1, flags from byte 2 and data as the additional bytes
// whose count is byte 3.
struct Descriptor {
  uint16_t code;
  uint8_t flags;
  std::vector<uint8_t> data;
};

// Splits a GET CONFIGURATION answer after its 8-byte header into descriptors.
std::vector<Descriptor> descriptors(const std::vector<uint8_t>& answer) {
  std::vector<Descriptor> out;
  // Starts past the 8-byte header and stops once fewer than 4 bytes remain; the check after the
  // loop fails the test unless the descriptors tile the answer exactly.
  std::size_t at = 8;
  while (at + 4 <= answer.size()) {
    const std::size_t n = answer[at + 3];
    out.push_back({corv::load_be16(&answer[at]), answer[at + 2],
                   std::vector<uint8_t>(answer.begin() + at + 4, answer.begin() + at + 4 + n)});
    at += 4 + n;
  }
  EXPECT_EQ(at, answer.size());
  return out;
}

// Codes keep answer order, so comparing these vectors also checks the order of the list.
std::vector<uint16_t> codes(const std::vector<Descriptor>& ds) {
  std::vector<uint16_t> out;
  for (const Descriptor& d : ds) out.push_back(d.code);
  return out;
}

// Returns the first descriptor with the code, or nullptr; the pointer refers into ds and lives
// only as long as it.
const Descriptor* find(const std::vector<Descriptor>& ds, uint16_t code) {
  for (const Descriptor& d : ds)
    if (d.code == code) return &d;
  return nullptr;
}

// Header bytes 0..3 give 0x64 = 100, the bytes after the length field, so 100 + 4 = 104 are
// transferred; bytes 6..7 show current profile 0 when nothing is mounted.
TEST_F(Configuration, AFreshDriveReportsTheWholeListWithoutAProfile) {
  const SrbResult r = get_configuration(0, 0);
  expect_success(r, 104);
  EXPECT_EQ(hex(r.returned()),
            "00 00 00 64 00 00 00 00 "
            "00 00 03 08 00 08 00 00 00 10 00 00 "  // Profile List
            "00 01 03 04 00 00 00 01 "              // Core
            "00 02 03 04 00 00 00 00 "              // Morphing
            "00 03 03 04 29 00 00 00 "              // Removable Medium
            "00 10 00 08 00 00 08 00 00 01 00 00 "  // Random Readable
            "00 1D 00 00 "                          // Multi-Read
            "00 1E 04 04 03 00 00 00 "              // CD Read
            "00 1F 00 00 "                          // DVD Read
            "00 2A 00 04 00 00 00 00 "              // DVD+RW
            "00 2B 00 04 00 00 00 00 "              // DVD+R
            "01 00 03 00 "                          // Power Management
            "01 05 00 00 "                          // Timeout
            "01 07 0C 04 08 00 00 00");             // Real Time Streaming
}

// 359999 sectors stays a CD (profile 0x0008), 360000 becomes a DVD (0x0010), and a 1000-sector
// image mounted after the DVD goes back to CD. Request type 1 returns only current descriptors, so
// each list is the current set for that profile.
TEST_F(Configuration, MountingSwitchesBetweenCdAndDvdAtThreeHundredSixtyThousandSectors) {
  struct Case {
    uint32_t sectors;
    const char* profile;  // header bytes 6..7
    std::vector<uint16_t> current;
    uint8_t blocking;
  };
  const Case cases[] = {
      {359999, "00 08", {0x0000, 0x0001, 0x0002, 0x0003, 0x0010, 0x001D, 0x001E, 0x0100}, 1},
      {360000, "00 10", {0x0000, 0x0001, 0x0002, 0x0003, 0x0010, 0x001F, 0x0100, 0x0107}, 16},
      {1000, "00 08", {0x0000, 0x0001, 0x0002, 0x0003, 0x0010, 0x001D, 0x001E, 0x0100}, 1},  // DVD -> CD
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sectors);
    mount(c.sectors);
    const SrbResult r = get_configuration(1, 0);
    ASSERT_EQ(r.srb.srb_status, srb_status::kSuccess);
    EXPECT_EQ(hex(r.data.data() + 6, 2), c.profile);
    const auto ds = descriptors(r.returned());
    EXPECT_EQ(codes(ds), c.current);
    ASSERT_NE(find(ds, 0x0010), nullptr);
    // data[5] is the low byte of Random Readable's blocking field (data bytes 4..5): 1 on a CD, 16
    // on a DVD.
    EXPECT_EQ(find(ds, 0x0010)->data[5], c.blocking);
    // In the Profile List exactly the mounted profile is current.
    const bool dvd = c.sectors > 359999;
    // Each 4-byte profile descriptor has the current bit in its byte 2, so exactly one of 0x0008
    // and 0x0010 shows 01.
    EXPECT_EQ(hex(find(ds, 0x0000)->data), dvd ? "00 08 00 00 00 10 01 00" : "00 08 01 00 00 10 00 00");
  }
}

// After a DVD is mounted and removed, the header profile is 0 again, Random Readable keeps the DVD
// blocking of 16 but loses its current flag, and only five features remain current.
TEST_F(Configuration, UnmountingLeavesNoProfileAndDvdBlocking) {
  mount(400000);
  unmount();
  const SrbResult r = get_configuration(0, 0);
  expect_success(r, 104);
  EXPECT_EQ(hex(r.data.data(), 8), "00 00 00 64 00 00 00 00");
  const auto ds = descriptors(r.returned());
  EXPECT_EQ(hex(find(ds, 0x0010)->data), "00 00 08 00 00 10 00 00");
  EXPECT_EQ(find(ds, 0x0010)->flags, 0x00);
  EXPECT_EQ(codes(descriptors(get_configuration(1, 0).returned())),
            (std::vector<uint16_t>{0x0000, 0x0001, 0x0002, 0x0003, 0x0100}));
}

// Type 2 returns just the descriptor whose code equals start, or nothing if none has it; type 0
// returns every descriptor from start upward, type 1 only the current ones. With a CD mounted,
// starting at 0x0011 skips Random Readable, and the DVD features are not current.
TEST_F(Configuration, RequestTypeAndStartingFeatureSelectTheDescriptors) {
  mount(1000);
  struct Case {
    uint8_t type;
    uint16_t start;
    std::vector<uint16_t> codes;
  };
  const Case cases[] = {
      {2, 0x001E, {0x001E}},
      {2, 0x0004, {}},  // not in the list
      {0, 0x0100, {0x0100, 0x0105, 0x0107}},
      {1, 0x0011, {0x001D, 0x001E, 0x0100}},
      {0, 0x0200, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " from " << c.start);
    const SrbResult r = get_configuration(c.type, c.start);
    ASSERT_EQ(r.srb.srb_status, srb_status::kSuccess);
    const auto ds = descriptors(r.returned());
    EXPECT_EQ(codes(ds), c.codes);
    // The header's length field counts every byte after itself, so it equals the transfer minus 4
    // whichever descriptors were selected.
    EXPECT_EQ(corv::load_be32(r.data.data()), r.srb.data_transfer_length - 4);
    EXPECT_EQ(hex(r.data.data() + 6, 2), "00 08");  // the current profile whatever is selected
  }
  // Whole type-2 answer: length 0x0C = 4 remaining header bytes + 8 descriptor bytes, profile
  // 0x0008, and CD Read's flags 05 against the 04 a fresh drive reports, the low bit marking it
  // current.
  EXPECT_EQ(get_configuration(2, 0x001E).returned_hex(), "00 00 00 0C 00 00 00 08 00 1E 05 04 03 00 00 00");
}

// A 10-byte allocation cuts the answer after the header and two bytes of the first descriptor, yet
// the header still claims 0x64. Unsupported types fail with STATUS_INVALID_PARAMETER, unlike
// expect_check_condition, which expects STATUS_SUCCESS.
TEST_F(Configuration, TruncatesToTheTransferLengthAndRefusesOtherRequestTypes) {
  SrbResult r = get_configuration(0, 0, 10);
  expect_success(r, 10);
  EXPECT_EQ(r.returned_hex(), "00 00 00 64 00 00 00 00 00 00");

  r = get_configuration(0, 0, 0);
  expect_success(r, 0);

  for (uint8_t type : {uint8_t(3), uint8_t(0x80), uint8_t(0x81)}) {
    SCOPED_TRACE(int(type));
    r = get_configuration(type, 0);
    EXPECT_EQ(r.status, corv::STATUS_INVALID_PARAMETER);
    EXPECT_EQ(r.srb.srb_status, srb_status::kCommandFailed);
    EXPECT_EQ(r.srb.data_transfer_length, 0u);
    EXPECT_EQ(r.sense_code(), sense::kInvalidFieldInCdb);
  }
}

}  // namespace
}  // namespace ondrel::scsi_test
