// IOCTL_VDRIVE_MOUNT and IOCTL_VDRIVE_UNMOUNT, seen through the drive query,
// the drive's media state and its saved record.
#include <cstring>

#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tests/control/control_fixture.h"

namespace ondrel::control_test {
namespace {

// Decodes the whole DRIVE_INFO; an empty path, or an answer that cannot be decoded, both come back
// as nullopt.
std::optional<std::string> queried_path(LoadedDriver& d, uint32_t id) {
  Answer a = d.query(id);
  EXPECT_EQ(a.status, corv::STATUS_SUCCESS);
  auto info = corv::decode_drive_info(a.output.data(), a.output.size());
  EXPECT_TRUE(info.has_value());
  return info ? info->path : std::nullopt;
}

bool has_medium(DriveRef drive) {
  // The drive lock is held while the medium state is read, as the driver's own code does.
  std::lock_guard<std::mutex> guard(drive->drive.lock);
  return drive_has_medium(drive->drive);
}

// One Mode 1 data track of `sectors` 2048-byte sectors at the start of the
// data file, with the A0, A1 and A2 entries of its session.
std::vector<corv::ZVX_TRACK_STRUCTURE> single_track_table(uint32_t sectors) {
  // Converts a frame count to minutes, seconds and frames at 75 frames a second: 150 gives
  // 0:02:00, and 1150 gives 0:15:25.
  auto entry = [](uint8_t point, uint32_t frames) {
    corv::ZVX_TRACK_STRUCTURE e;
    e.session = 1;
    e.adr_control = 0x14;
    e.point = point;
    e.pmin = uint8_t(frames / 4500);
    e.psec = uint8_t(frames % 4500 / 75);
    e.pframe = uint8_t(frames % 75);
    return e;
  };
  // A0 and A1 both have pmin set to 1, and the later pmin = 1 lines replace the zero that entry
  // computed.
  auto a0 = entry(0xA0, 0);
  a0.pmin = 1;
  auto a1 = entry(0xA1, 0);
  a1.pmin = 1;
  // A2 marks the lead-out, which starts right after the track: 150 frames of pregap plus
  // `sectors`.
  auto a2 = entry(0xA2, 150 + sectors);
  auto track = entry(1, 150);
  track.track_mode = 1;
  track.length = sectors;
  track.stride = 2048;
  track.main_sector_size = 2048;
  track.user_data_stored = corv::zvx_track::kStored;
  track.header_template = {0, 0, 0, 1};
  return {a0, a1, a2, track};
}

TEST_F(ControlTest, MountPathShowsInQueryAndMedium) {
  const uint32_t id = first_drive_id();
  Answer m = driver().mount_path(id, iso_path());
  ASSERT_EQ(m.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(m.information, 0u);

  Answer q = driver().query(id);
  ASSERT_EQ(q.status, corv::STATUS_SUCCESS);
  // Information and the record's own size field are both 16 header bytes plus the path and its
  // terminating NUL.
  EXPECT_EQ(q.information, 16 + iso_path().size() + 1);
  EXPECT_EQ(corv::load_le32(q.output.data()), 16 + iso_path().size() + 1);
  // The value at byte 12 is 16, the offset at which the path begins.
  EXPECT_EQ(corv::load_le32(q.output.data() + 12), 16u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(q.output.data() + 16)), iso_path());
  EXPECT_TRUE(has_medium(driver().drive_in_slot(0)));

  // The query's record has to fit whole, path included.
  EXPECT_EQ(driver().query(id, uint32_t(16 + iso_path().size())).status, corv::STATUS_BUFFER_TOO_SMALL);
}

TEST_F(ControlTest, FailedMountLeavesTheDriveEmpty) {
  const uint32_t id = first_drive_id();
  ASSERT_EQ(driver().mount_path(id, iso_path()).status, corv::STATUS_SUCCESS);
  // The mount fails because the image does not exist, and it still removes the image that was
  // mounted before.
  Answer m = driver().mount_path(id, images().file("missing.iso"));
  EXPECT_EQ(m.status, corv::STATUS_OPEN_FAILED);
  EXPECT_EQ(queried_path(driver(), id), std::nullopt) << "the previous image is gone too";
  EXPECT_FALSE(has_medium(driver().drive_in_slot(0)));
}

TEST_F(ControlTest, MountRefusalsChangeNothing) {
  const uint32_t id = first_drive_id();
  ASSERT_EQ(driver().mount_path(id, iso_path()).status, corv::STATUS_SUCCESS);

  std::vector<uint8_t> lying = corv::build_path_mount_request(id, "/tmp/x.iso");
  // Sending 1 more than the byte count makes the record claim a byte that was never passed.
  corv::store_le32(lying.data(), uint32_t(lying.size() + 1));  // claims a byte more than sent
  std::vector<uint8_t> unterminated = corv::build_path_mount_request(id, "/tmp/x.iso");
  // The 9 header bytes plus the 10 characters of "/tmp/x.iso" leave out its NUL.
  unterminated.resize(9 + 10);  // header and the path's characters, no NUL
  corv::store_le32(unterminated.data(), uint32_t(unterminated.size()));
  // An 11-byte input holds a valid size and id, but it is too short for a mount request.
  std::vector<uint8_t> short_input(11, 0);
  corv::store_le32(short_input.data(), 11);
  corv::store_le32(short_input.data() + 4, id);

  struct Case {
    const char* name;
    std::vector<uint8_t> input;
  };
  const Case cases[] = {
      {"unknown drive", corv::build_path_mount_request(id + 100, iso_path())},
      {"length beyond the bytes passed", lying},
      {"path without NUL", unterminated},
      {"11 bytes", short_input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(driver().bus_call(corv::IOCTL_VDRIVE_MOUNT, c.input, 0).status, corv::STATUS_INVALID_PARAMETER);
    // A refused request must not disturb the image mounted before.
    EXPECT_EQ(queried_path(driver(), id), iso_path()) << "the mounted image stays";
  }
}

TEST_F(ControlTest, TableFormMountReportsTheDescriptorPath) {
  const uint32_t id = first_drive_id();
  // The sector count is the ISO size divided by 2048, so the table's single track covers the whole
  // image.
  const uint32_t sectors = uint32_t(corv::testing::read_file(iso_path()).size() / 2048);
  const std::string cue = images().file("disc.cue");
  Answer m = driver().bus_call(
      corv::IOCTL_VDRIVE_MOUNT, corv::build_table_mount_request(id, iso_path(), cue, single_track_table(sectors)), 0);
  ASSERT_EQ(m.status, corv::STATUS_SUCCESS);
  // For the table form, the query reports the descriptor (cue) path and not the data file.
  EXPECT_EQ(queried_path(driver(), id), cue);
  EXPECT_TRUE(has_medium(driver().drive_in_slot(0)));

  // A table the adoption refuses (tracks 1, 3, 2) is an open failure.
  auto bad = single_track_table(sectors);
  // Both new entries copy track 1 and get only a new point, so the table's tracks run in the order
  // 1, 3, 2.
  auto t3 = bad.back();
  t3.point = 3;
  auto t2 = bad.back();
  t2.point = 2;
  bad.push_back(t3);
  bad.push_back(t2);
  EXPECT_EQ(driver().bus_call(corv::IOCTL_VDRIVE_MOUNT, corv::build_table_mount_request(id, iso_path(), cue, bad), 0)
                .status,
            corv::STATUS_OPEN_FAILED);
  EXPECT_EQ(queried_path(driver(), id), std::nullopt);
}

TEST_F(ControlTest, UnmountEmptiesTheDrive) {
  const uint32_t id = first_drive_id();
  EXPECT_EQ(driver().unmount(id).status, corv::STATUS_SUCCESS) << "an empty drive unmounts too";
  ASSERT_EQ(driver().mount_path(id, iso_path()).status, corv::STATUS_SUCCESS);
  EXPECT_EQ(driver().unmount(id).status, corv::STATUS_SUCCESS);
  EXPECT_EQ(queried_path(driver(), id), std::nullopt);
  EXPECT_FALSE(has_medium(driver().drive_in_slot(0)));

  EXPECT_EQ(driver().unmount(id + 100).status, corv::STATUS_INVALID_PARAMETER);
  // A two-byte input is too short to hold the four-byte drive id.
  EXPECT_EQ(driver().bus_call(corv::IOCTL_VDRIVE_UNMOUNT, {1, 0}, 0).status, corv::STATUS_INVALID_PARAMETER);
}

TEST_F(ControlTest, MountAndUnmountAreSavedForTheNextStart) {
  const uint32_t id = first_drive_id();
  ASSERT_EQ(driver().mount_path(id, iso_path()).status, corv::STATUS_SUCCESS);
  // Destroying the driver and loading it again from the same state directory reads the saved
  // registry, as a restart does.
  driver_.reset();
  driver_ = std::make_unique<LoadedDriver>(state_.path());
  ASSERT_TRUE(driver_->ok());
  ASSERT_EQ(driver().list().size(), 1u);
  EXPECT_EQ(queried_path(driver(), first_drive_id()), iso_path());

  ASSERT_EQ(driver().mount_path(first_drive_id(), images().file("missing.iso")).status, corv::STATUS_OPEN_FAILED);
  driver_.reset();
  driver_ = std::make_unique<LoadedDriver>(state_.path());
  ASSERT_TRUE(driver_->ok());
  ASSERT_EQ(driver().list().size(), 1u);
  // A failed mount empties the drive, as above, and that empty state is what the next start finds.
  EXPECT_EQ(queried_path(driver(), first_drive_id()), std::nullopt) << "the failed mount saved the empty record";
}

}  // namespace
}  // namespace ondrel::control_test
