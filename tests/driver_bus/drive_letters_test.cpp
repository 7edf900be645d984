// Drive letters through the mount manager stand-in.
#include <gtest/gtest.h>

#include "driver/core/persist/drive_records.h"
#include "driver/platform/mount/mount_manager.h"
#include "driver/platform/pnp/pnp_manager.h"
#include "tests/driver_bus/bus_harness.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::testing {
namespace {

using corv::testing::TempDir;

// Each test starts with a started bus holding drives 1 and 2. `settle` lets the platform start
// both, so each has a CD-ROM device and a letter before the test body runs.
class DriveLetters : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<BusHarness>(state_.path());
    ASSERT_EQ(h_->add_bus(), corv::STATUS_SUCCESS);
    ASSERT_EQ(create_drive(h_->bus(), allocate_drive_id(h_->globals())), corv::STATUS_SUCCESS);
    h_->settle();
    first_ = find_present_drive(h_->bus(), 1);
    second_ = find_present_drive(h_->bus(), 2);
    ASSERT_TRUE(first_ && second_);
  }

  bool letter_linked(char letter) {
    // Letters are checked through the mount manager's link name, not through the drive, so these
    // checks see what the name space holds.
    return h_->kernel().names().exists(corv::platform::MountManager::letter_link(letter));
  }

  TempDir state_;
  std::unique_ptr<BusHarness> h_;
  DriveRef first_;
  DriveRef second_;
};

TEST_F(DriveLetters, DrivesGetTheLowestFreeLettersFromD) {
  EXPECT_EQ(get_drive_letter(*first_), 'D');
  EXPECT_EQ(get_drive_letter(*second_), 'E');
  uint32_t number = 99;
  // `99` is a marker value that the call must overwrite. The second drive's CD-ROM device is
  // number 1, in start order after the first drive's 0.
  ASSERT_TRUE(find_cdrom_number(*second_, &number));
  EXPECT_EQ(number, 1u);
}

TEST_F(DriveLetters, ChangingELeavesEAndTakesF) {
  // A lowercase letter is accepted and reported back in uppercase.
  EXPECT_EQ(change_drive_letter(*second_, 'f'), corv::STATUS_SUCCESS);
  EXPECT_EQ(get_drive_letter(*second_), 'F');
  // The old link E goes away and F is linked; the first drive keeps D.
  EXPECT_FALSE(letter_linked('E'));
  EXPECT_TRUE(letter_linked('F'));
  EXPECT_EQ(get_drive_letter(*first_), 'D');
}

TEST_F(DriveLetters, LetterZeroRemovesTheLetter) {
  EXPECT_EQ(change_drive_letter(*second_, 0), corv::STATUS_SUCCESS);
  EXPECT_EQ(get_drive_letter(*second_), 0);
  EXPECT_FALSE(letter_linked('E'));
  // And a drive without a letter can get one again.
  EXPECT_EQ(change_drive_letter(*second_, 'K'), corv::STATUS_SUCCESS);
  EXPECT_EQ(get_drive_letter(*second_), 'K');
}

TEST_F(DriveLetters, TheCurrentLetterChangesNothing) {
  const std::size_t points = h_->kernel().mount_manager().mount_points().size();
  EXPECT_EQ(change_drive_letter(*second_, 'E'), corv::STATUS_SUCCESS);
  EXPECT_EQ(get_drive_letter(*second_), 'E');
  // Asking for the current letter adds no mount point, so no link is made again.
  EXPECT_EQ(h_->kernel().mount_manager().mount_points().size(), points);
}

TEST_F(DriveLetters, ALetterHeldByAnotherDriveIsRefusedByTheMountManager) {
  EXPECT_EQ(change_drive_letter(*second_, 'D'), corv::STATUS_OBJECT_NAME_COLLISION);
  EXPECT_EQ(get_drive_letter(*first_), 'D');
  // The old letter is given up before the new one is requested. A refused change therefore leaves
  // the drive with no letter at all.
  EXPECT_EQ(get_drive_letter(*second_), 0);  // its old letter went first
}

TEST_F(DriveLetters, ADriveWithoutACdRomDeviceHasNoLetter) {
  // A drive the platform has not started yet carries no CD-ROM device.
  h_->kernel().pnp().stop();
  DriveRef bare;
  ASSERT_EQ(create_drive(h_->bus(), allocate_drive_id(h_->globals()), &bare), corv::STATUS_SUCCESS);
  uint32_t number = 0;
  EXPECT_FALSE(find_cdrom_number(*bare, &number));
  EXPECT_EQ(get_drive_letter(*bare), 0);
  // Without a CD-ROM device there is nothing to give a letter to, so the request is rejected as
  // invalid rather than passed to the mount manager.
  EXPECT_EQ(change_drive_letter(*bare, 'G'), corv::STATUS_INVALID_PARAMETER);
}

}  // namespace
}  // namespace ondrel::testing
