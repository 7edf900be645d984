// IOCTL_VDRIVE_SET_LETTER: the checks, and the letter the query reports after.
#include "driver/platform/mount/mount_manager.h"
#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "tests/control/control_fixture.h"

namespace ondrel::control_test {
namespace {

// Byte 9 of the query output holds the letter; an output too short to reach it yields '?', which
// fails any comparison with a real letter.
char queried_letter(LoadedDriver& d, uint32_t id) {
  Answer a = d.query(id);
  EXPECT_EQ(a.status, corv::STATUS_SUCCESS);
  return a.output.size() > 9 ? char(a.output[9]) : '?';
}

// What the tray program sends: the drive's DRIVE_INFO with byte 9 replaced.
Answer set_letter(LoadedDriver& d, uint32_t id, uint8_t letter, std::size_t size = 16) {
  // Bytes 0–3 hold the record size and 4–7 the drive id, both little-endian, and byte 9 holds the
  // letter; every other byte stays 0.
  std::vector<uint8_t> request(size, 0);
  corv::store_le32(request.data(), uint32_t(size));
  corv::store_le32(request.data() + 4, id);
  request[9] = letter;
  return d.bus_call(corv::IOCTL_VDRIVE_SET_LETTER, request, 0);
}

TEST_F(ControlTest, LetterChangesThroughTheMountManager) {
  driver().settle();
  const uint32_t id = first_drive_id();
  // Later steps expect 'D' to be free again after a move, so this start letter anchors the rest of
  // the test.
  ASSERT_EQ(queried_letter(driver(), id), 'D') << "the first free letter, given at start";

  EXPECT_EQ(set_letter(driver(), id, 'f').status, corv::STATUS_SUCCESS) << "lower case is upper-cased";
  EXPECT_EQ(queried_letter(driver(), id), 'F');
  // Moving to 'F' removes the old 'D' link from the mount manager as well as updating the query.
  EXPECT_EQ(driver().kernel().mount_manager().device_for_letter('D'), nullptr);
  EXPECT_NE(driver().kernel().mount_manager().device_for_letter('F'), nullptr);

  EXPECT_EQ(set_letter(driver(), id, 'F').status, corv::STATUS_SUCCESS) << "the current letter: nothing to do";
  EXPECT_EQ(queried_letter(driver(), id), 'F');

  // Letter 0 takes the drive's letter away: the query reports 0 and 'F' no longer maps to a
  // device.
  EXPECT_EQ(set_letter(driver(), id, 0).status, corv::STATUS_SUCCESS);
  EXPECT_EQ(queried_letter(driver(), id), 0);
  EXPECT_EQ(driver().kernel().mount_manager().device_for_letter('F'), nullptr);

  // A 40-byte record is accepted: bytes past the first 16 are not checked.
  EXPECT_EQ(set_letter(driver(), id, 'G', 40).status, corv::STATUS_SUCCESS) << "a longer record is fine";
  EXPECT_EQ(queried_letter(driver(), id), 'G');
}

TEST_F(ControlTest, LetterRefusals) {
  driver().settle();
  const uint32_t id = first_drive_id();
  struct Case {
    const char* name;
    uint32_t id;
    uint8_t letter;
    std::size_t size;
  };
  // The checks are one byte too short (15), an id that names no drive, a character that is not a
  // letter, and '[', the character just after 'Z'.
  const Case cases[] = {
      {"15 bytes", id, 'E', 15},
      {"unknown drive", id + 100, 'E', 16},
      {"a digit", id, '1', 16},
      {"past Z", id, '[', 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(set_letter(driver(), c.id, c.letter, c.size).status, corv::STATUS_INVALID_PARAMETER);
    // Each refusal leaves the start letter 'D' in place.
    EXPECT_EQ(queried_letter(driver(), id), 'D');
  }
}

}  // namespace
}  // namespace ondrel::control_test
