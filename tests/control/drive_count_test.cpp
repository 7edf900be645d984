// IOCTL_VDRIVE_LIST, IOCTL_VDRIVE_SET_COUNT and IOCTL_VDRIVE_QUERY on the bus.
#include <algorithm>
#include <set>

#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "tests/control/control_fixture.h"

namespace ondrel::control_test {
namespace {

// Checks the drive list, set count and query codes on the bus of a freshly loaded driver. A first
// start has one drive with identifier 1 in slot 0. Set count refuses malformed requests without
// change, fills the lowest free slots when growing, and removes drives from the highest slots when
// shrinking. Identifiers of removed drives are never handed out again, and a query answers with a
// 16-byte record for an empty drive and refuses bad input, unknown identifiers and absent drives.
TEST_F(ControlTest, FirstStartHasOneDriveInSlotZeroWithIdentifierOne) {
  EXPECT_EQ(driver().list(), std::vector<uint32_t>{1});
  ASSERT_NE(driver().drive_in_slot(0), nullptr);
  EXPECT_EQ(driver().drive_in_slot(0)->drive_id(), 1u);
}

TEST_F(ControlTest, ListNeedsRoomForEveryIdentifier) {
  // One drive needs 12 bytes of output, so 11 is refused, and nothing is reported written.
  Answer small = driver().bus_call(corv::IOCTL_VDRIVE_LIST, {}, 11);
  EXPECT_EQ(small.status, corv::STATUS_INVALID_PARAMETER);
  EXPECT_EQ(small.information, 0u);

  Answer exact = driver().bus_call(corv::IOCTL_VDRIVE_LIST, {}, 12);
  ASSERT_EQ(exact.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(exact.information, 12u);
  // The answer's second and third 32-bit fields hold the count, 1, and the one identifier, 1.
  EXPECT_EQ(exact.output, (std::vector<uint8_t>{0x10, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(ControlTest, SetCountRefusesMalformedRequests) {
  struct Case {
    const char* name;
    std::vector<uint8_t> input;
    uint32_t output;
    corv::NTSTATUS status;
  };
  const Case cases[] = {
      {"count 16", u32_bytes(16), 4, corv::STATUS_INVALID_PARAMETER},
      {"count 0xFFFFFFFF", u32_bytes(0xFFFFFFFF), 4, corv::STATUS_INVALID_PARAMETER},
      {"input of 3 bytes", {2, 0, 0}, 4, corv::STATUS_INVALID_PARAMETER},
      {"output of 3 bytes", u32_bytes(2), 3, corv::STATUS_BUFFER_TOO_SMALL},
  };
  // Counts of 16 and above are refused, as are an input shorter than four bytes and an output
  // shorter than four bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = driver().bus_call(corv::IOCTL_VDRIVE_SET_COUNT, c.input, c.output);
    EXPECT_EQ(a.status, c.status);
    // After each refused request the list still holds the single drive of a first start.
    EXPECT_EQ(driver().list().size(), 1u) << "a refused request changes nothing";
  }
}

TEST_F(ControlTest, SetCountGrowsIntoLowestSlotsAndShrinksFromTheHighest) {
  // 15 is the largest count the driver accepts; it fills slots 0 to 14 and leaves slot 15 empty.
  Answer grown = driver().set_count(15);
  ASSERT_EQ(grown.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(grown.information, 4u);
  EXPECT_EQ(corv::load_le32(grown.output.data()), 15u);
  std::vector<uint32_t> ids = driver().list();
  ASSERT_EQ(ids.size(), 15u);
  for (uint32_t slot = 0; slot < 15; ++slot) EXPECT_NE(driver().drive_in_slot(slot), nullptr) << slot;
  EXPECT_EQ(driver().drive_in_slot(15), nullptr);

  // 15 -> 3 -> 1: the drives of the highest slots go, slot 0 stays.
  ASSERT_EQ(corv::load_le32(driver().set_count(3).output.data()), 3u);
  // Shrinking from 3 to 1 removes slots 2 and 1 and keeps slot 0 with its original identifier.
  Answer one = driver().set_count(1);
  ASSERT_EQ(one.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(corv::load_le32(one.output.data()), 1u);
  EXPECT_EQ(driver().list(), std::vector<uint32_t>{ids[0]});
  EXPECT_NE(driver().drive_in_slot(0), nullptr);
  EXPECT_EQ(driver().drive_in_slot(1), nullptr);
  EXPECT_EQ(driver().drive_in_slot(2), nullptr);

  Answer none = driver().set_count(0);
  EXPECT_EQ(corv::load_le32(none.output.data()), 0u);
  EXPECT_TRUE(driver().list().empty());
}

TEST_F(ControlTest, IdentifiersAreNeverReused) {
  const uint32_t kept = first_drive_id();  // slot 0 stays through every round
  std::set<uint32_t> seen = {kept};
  for (int round = 0; round < 3; ++round) {
    driver().set_count(1);
    // Each round shrinks to one drive and grows back to three, so slots 1 and 2 get new drives
    // every round; settle runs after each change.
    driver().settle();
    driver().set_count(3);
    for (uint32_t id : driver().list()) {
      if (id == kept) continue;
      EXPECT_TRUE(seen.insert(id).second) << "identifier " << id << " handed out twice";
    }
    driver().settle();
  }
  // The slot of a removed drive is taken again, by a drive with a new identifier.
  ASSERT_NE(driver().drive_in_slot(1), nullptr);
  // Slot 1 holds a drive again, with an identifier above 3, the highest seen before the rounds.
  EXPECT_GT(driver().drive_in_slot(1)->drive_id(), 3u);
}

TEST_F(ControlTest, QueryOfAnEmptyDrive) {
  Answer a = driver().query(first_drive_id());
  ASSERT_EQ(a.status, corv::STATUS_SUCCESS);
  // An empty drive gives a 16-byte answer: the size, the identifier, the prevent flag and a path
  // length of 0.
  EXPECT_EQ(a.information, 16u);
  ASSERT_EQ(a.output.size(), 16u);
  EXPECT_EQ(corv::load_le32(a.output.data()), 16u);
  EXPECT_EQ(corv::load_le32(a.output.data() + 4), first_drive_id());
  EXPECT_EQ(a.output[8], 0) << "prevent flag";
  EXPECT_EQ(corv::load_le32(a.output.data() + 12), 0u) << "no path follows";
}

TEST_F(ControlTest, QueryRefusals) {
  // An input of three bytes is too short to hold a drive identifier.
  EXPECT_EQ(driver().bus_call(corv::IOCTL_VDRIVE_QUERY, {1, 0, 0}, 64).status, corv::STATUS_INVALID_PARAMETER);
  EXPECT_EQ(driver().query(999).status, corv::STATUS_INVALID_PARAMETER);
  // 15 bytes of output is one short of the 16-byte answer.
  EXPECT_EQ(driver().query(first_drive_id(), 15).status, corv::STATUS_BUFFER_TOO_SMALL);
  // A drive marked absent is no longer named by its identifier.
  driver().set_count(2);
  // The drive added last is the one removed when the count drops back to 1.
  const uint32_t second = driver().list().back();
  driver().set_count(1);
  EXPECT_EQ(driver().query(second).status, corv::STATUS_INVALID_PARAMETER);
}

}  // namespace
}  // namespace ondrel::control_test
