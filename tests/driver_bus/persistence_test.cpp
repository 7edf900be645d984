// Saved drive values byte for byte, the restore at start, and the device map.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/core/persist/drive_records.h"
#include "driver/core/persist/record_format.h"
#include "driver/core/scsi/execute_srb.h"
#include "driver/core/scsi/inquiry_data.h"
#include "driver/image/track_table/track_table_source.h"
#include "shared/hive/registry_types.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tests/driver_bus/bus_harness.h"
#include "tests/driver_bus/drive_fixtures.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::testing {
namespace {

using corv::testing::TempDir;

// Builds the DES key schedules that the record functions take in place of a raw 8-byte key.
corv::DesSchedules schedules_of(const std::array<uint8_t, 8>& key) {
  corv::DesSchedules s;
  corv::des_set_key(&s, key.data());
  return s;
}

// Bytes `from`.. of `record` deciphered with the default key.
std::vector<uint8_t> deciphered(std::vector<uint8_t> record, std::size_t from) {
  corv::DesSchedules s = schedules_of(kDefaultRecordKey);
  // Works in 8-byte groups: a 12-byte record read from 4 gives one group. Anything before `from`,
  // such as a record's 4-byte plain header, is left as is and dropped from the result.
  corv::des_decrypt_groups(s, record.data() + from, (record.size() - from) / 8);
  return std::vector<uint8_t>(record.begin() + long(from), record.end());
}

// Copies text bytes only, with no terminator.
std::vector<uint8_t> bytes_of(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) { to.insert(to.end(), more.begin(), more.end()); }

TEST(DriveRecordBytes, PathRecordOfAThreeCharacterPathIsTwelveBytes) {
  std::vector<uint8_t> record = encode_path_drive_record(schedules_of(kDefaultRecordKey), "C:x");
  // 4 plain header bytes, then 8 enciphered bytes: 4 magic bytes, 3 path characters and a NUL.
  ASSERT_EQ(record.size(), 12u);
  // A path record starts with 1 in its first header byte. A table record starts with 2, and an
  // empty drive's record is all four zero bytes.
  EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
  // 'zvxs' as a multi-character constant, stored little-endian, then the path.
  EXPECT_EQ(deciphered(record, 4), (std::vector<uint8_t>{'s', 'x', 'v', 'z', 'C', ':', 'x', 0}));
}

TEST(DriveRecordBytes, SavedPathRecordOfAMountedImage) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  DriveRef drive = find_present_drive(h.bus(), 1);
  const std::string path = state.file("disc.iso");
  ASSERT_TRUE(write_plain_image(path, 40));
  ASSERT_TRUE(mount_path(*drive, path));
  ASSERT_EQ(save_drive_record(*drive), corv::STATUS_SUCCESS);

  std::vector<uint8_t> record;
  uint32_t type = 0;
  ASSERT_TRUE(h.read_parameter("0", &record, &type));
  EXPECT_EQ(type, corv::platform::REG_BINARY);
  // The enciphered part holds 4 magic bytes, the path and a NUL, so path size plus 5 rounded up to
  // 8. For a 30-character path that is 35, rounded up to 40, for a 44-byte record.
  ASSERT_EQ(record.size(), 4 + (path.size() + 5 + 7) / 8 * 8);
  std::vector<uint8_t> expected = {'s', 'x', 'v', 'z'};
  append(expected, bytes_of(path));
  // The padding up to the group size is zero bytes.
  expected.resize(record.size() - 4, 0);
  EXPECT_EQ(deciphered(record, 4), expected);

  // Unmounting and saving again turns the record back into the four zero bytes of an empty drive.
  set_drive_image(drive->drive, nullptr);
  ASSERT_EQ(save_drive_record(*drive), corv::STATUS_SUCCESS);
  ASSERT_TRUE(h.read_parameter("0", &record));
  EXPECT_EQ(record, std::vector<uint8_t>(4, 0));
}

TEST(DriveRecordBytes, TableRecordHoldsTheAdoptedTable) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  DriveRef drive = find_present_drive(h.bus(), 1);
  const std::string data = state.file("disc.bin");
  ASSERT_TRUE(write_plain_image(data, 40));
  // One session: the lead-out at 00:02:40 and one data track of 40 sectors at 00:02:00.
  auto entry = [](uint8_t point, uint32_t frames) {
    corv::ZVX_TRACK_STRUCTURE e;
    e.session = 1;
    e.adr_control = 0x14;
    e.point = point;
    // Frames are turned into minutes, seconds and frames at 75 frames per second and 4500 per
    // minute. For example, 190 gives 0, 190 % 4500 / 75 = 2 and 190 % 75 = 40, which is 00:02:40.
    e.pmin = uint8_t(frames / 4500);
    e.psec = uint8_t(frames % 4500 / 75);
    e.pframe = uint8_t(frames % 75);
    return e;
  };
  corv::ZVX_TRACK_STRUCTURE track = entry(1, 150);
  track.track_mode = 1;
  track.length = 40;
  track.stride = 2048;
  track.main_sector_size = 2048;
  track.user_data_stored = corv::zvx_track::kStored;
  track.header_template = {0, 0, 0, 1};
  std::vector<corv::ZVX_TRACK_STRUCTURE> entries = {entry(0xA2, 190), track};
  // The table goes through the same build-and-parse path as a mount request, so the source is
  // built from a parsed view rather than from `entries` directly.
  std::vector<uint8_t> request = corv::build_table_mount_request(1, data, "", entries);
  corv::MountRequestView view;
  ASSERT_EQ(corv::parse_mount_request(request.data(), request.size(), &view), corv::STATUS_SUCCESS);
  ImageSource* source = image_source_create_from_table(view.table);
  ASSERT_NE(source, nullptr);
  set_drive_image(drive->drive, source);
  ASSERT_EQ(save_drive_record(*drive), corv::STATUS_SUCCESS);

  std::vector<uint8_t> record;
  ASSERT_TRUE(h.read_parameter("0", &record));
  // The cast requires `image_source_create_from_table` to return a `TrackTableSource`; the saved
  // bytes are compared with that source's own table.
  const std::vector<uint8_t>& table = static_cast<TrackTableSource*>(source)->table()->bytes;
  // Here the enciphered part is the 4 magic bytes plus the table, padded up to a multiple of 8.
  ASSERT_EQ(record.size(), 4 + (table.size() + 4 + 7) / 8 * 8);
  EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 4), (std::vector<uint8_t>{2, 0, 0, 0}));
  std::vector<uint8_t> expected = {'s', 'x', 'v', 'z'};
  append(expected, table);
  expected.resize(record.size() - 4, 0);
  EXPECT_EQ(deciphered(record, 4), expected);
}

TEST(DriveRecordBytes, SendKeySavesThePropertiesRecord) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  DriveRef drive = find_present_drive(h.bus(), 1);
  auto cdb = send_key_region(0xFE);
  // The SEND KEY request saves the properties record as a side effect of running, with no separate
  // save call.
  ASSERT_EQ(execute_srb(drive->drive, cdb->block), corv::STATUS_SUCCESS);
  ASSERT_EQ(cdb->block.srb_status, srb_status::kSuccess);

  std::vector<uint8_t> record;
  ASSERT_TRUE(h.read_parameter("0_Properties", &record));
  ASSERT_EQ(record.size(), 88u);
  std::vector<uint8_t> expected = {'p', 'x', 'v', 'z', 0x65, 0xFE, 0x01, 0x00};
  expected.resize(88, 0);
  // The properties record has no plain header, so deciphering starts at byte 0. It holds 88 bytes:
  // a 4-byte magic, the region state with the mask 0xFE second, and zero padding.
  EXPECT_EQ(deciphered(record, 0), expected);
}

// Mounts an image and sets the region in slot 0 of a first run; returns the
// image path.
std::string prepare_saved_drive(const TempDir& state) {
  // `EXPECT` is used instead of `ASSERT` because this helper returns a value. The harness is
  // destroyed at return, so the next harness on `state` is a restart.
  BusHarness h(state.path());
  EXPECT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  DriveRef drive = find_present_drive(h.bus(), 1);
  const std::string path = state.file("disc.iso");
  EXPECT_TRUE(write_plain_image(path, 40));
  EXPECT_TRUE(mount_path(*drive, path));
  // The image record is saved explicitly; the SEND KEY below saves the properties record by
  // itself.
  save_drive_record(*drive);
  auto cdb = send_key_region(0xFE);
  execute_srb(drive->drive, *&cdb->block);
  return path;
}

TEST(DriveRestore, RestartRestoresTheDriveItsImageAndItsRegion) {
  TempDir state;
  const std::string path = prepare_saved_drive(state);
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  ASSERT_EQ(present_slots(h.bus()), std::vector<uint32_t>{0});
  DriveRef drive = find_present_drive_in_slot(h.bus(), 0);
  // Holds the drive's lock while reading image, media and region fields that the drive's own code
  // also changes.
  std::lock_guard<std::mutex> guard(drive->drive.lock);
  ASSERT_NE(drive->drive.image, nullptr);
  EXPECT_TRUE(drive->drive.image->is_open());
  EXPECT_EQ(drive->drive.image->path(), path);
  EXPECT_EQ(drive->drive.media_state, media_state::kPresent);
  EXPECT_EQ(drive->drive.rpc, (RpcState{0x65, 0xFE, 0x01, 0x00}));
}

TEST(DriveRestore, DisableAutoMountZeroStartsTheDrivesEmpty) {
  TempDir state;
  prepare_saved_drive(state);
  {
    BusHarness h(state.path());
    // This harness never adds the bus; it only writes the parameter into the state folder for the
    // restart below.
    h.write_parameter("Disable_AutoMount", corv::platform::REG_DWORD, {0, 0, 0, 0});
  }
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  DriveRef drive = find_present_drive_in_slot(h.bus(), 0);
  ASSERT_TRUE(drive);
  std::lock_guard<std::mutex> guard(drive->drive.lock);
  EXPECT_EQ(drive->drive.image, nullptr);
  // The region is restored from the properties record even though auto-mount is off, since the
  // setting only skips images.
  EXPECT_EQ(drive->drive.rpc, (RpcState{0x65, 0xFE, 0x01, 0x00}));  // the region is not an image
}

// Records that cannot be used leave their drive empty and are kept for a later
// start: written under another key, or naming a file that is gone.
TEST(DriveRestore, UnusableRecordsLeaveTheDriveEmptyAndKeepTheRecord) {
  TempDir state;
  const std::string path = prepare_saved_drive(state);
  std::vector<uint8_t> saved;
  {
    DriverConfig other_key;
    other_key.record_key = {1, 2, 3, 4, 5, 6, 7, 8};
    // Records written under the default key cannot be read with another key. Neither the image nor
    // the region is restored, yet the record is not deleted.
    BusHarness h(state.path(), {}, other_key);
    ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
    DriveRef drive = find_present_drive_in_slot(h.bus(), 0);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->drive.image, nullptr);
    EXPECT_EQ(drive->drive.rpc, rpc_state::kInitial);
    ASSERT_TRUE(h.read_parameter("0", &saved));
    EXPECT_GT(saved.size(), 4u);
  }
  // Removing the image file makes the second restart meet a record that deciphers but names a
  // missing file.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  DriveRef drive = find_present_drive_in_slot(h.bus(), 0);
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->drive.image, nullptr);
  std::vector<uint8_t> kept;
  ASSERT_TRUE(h.read_parameter("0", &kept));
  // The record is kept byte for byte, not rewritten as an empty one.
  EXPECT_EQ(kept, saved);
}

TEST(DriveRestore, AnyValueNamedSevenCreatesTheDriveInSlotSeven) {
  TempDir state;
  {
    BusHarness h(state.path());
    // A value that is not a record at all, here a short `REG_SZ`, still makes a drive in the slot
    // that its name gives.
    h.write_parameter("7", corv::platform::REG_SZ, {'x', 0});
  }
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  EXPECT_EQ(present_slots(h.bus()), std::vector<uint32_t>{7});
  // The restored drive in slot 7 still gets identifier 1: identifiers are handed out at start, not
  // read from the record.
  EXPECT_EQ(present_drive_ids(h.bus()), std::vector<uint32_t>{1});
  EXPECT_EQ(find_present_drive_in_slot(h.bus(), 7)->drive.image, nullptr);
}

TEST(DriveRestore, RemovingADriveDeletesItsValues) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  DriveRef second;
  ASSERT_EQ(create_drive(h.bus(), allocate_drive_id(h.globals()), &second), corv::STATUS_SUCCESS);
  h.settle();
  // Saves "1_Properties" next to record "1", so the removal must delete both values of slot 1.
  ASSERT_EQ(save_properties(*second), corv::STATUS_SUCCESS);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(h.read_parameter("1", &bytes));
  ASSERT_TRUE(h.read_parameter("1_Properties", &bytes));

  ASSERT_EQ(mark_drive_absent(h.bus(), second->drive_id()), corv::STATUS_SUCCESS);
  h.settle();
  EXPECT_FALSE(h.read_parameter("1", &bytes));
  EXPECT_FALSE(h.read_parameter("1_Properties", &bytes));
  // The default drive's record "0" is untouched by removing slot 1.
  EXPECT_TRUE(h.read_parameter("0", &bytes));
}

TEST(DeviceMap, DriveKeysHoldTheInquiryIdentity) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  std::unique_ptr<corv::platform::RegistryKey> key;
  ASSERT_EQ(h.kernel().registry().open_key(
                "\\Registry\\Machine\\Hardware\\DeviceMap\\Scsi\\Scsi Port 0\\SCSI Bus 0\\Target Id 0\\Logical Unit Id 0",
                &key),
            corv::STATUS_SUCCESS);
  // Builds the stored form of a `REG_SZ` string as checked here: each character as a 16-bit
  // little-endian unit, followed by a two-byte zero terminator.
  auto text_value = [](std::string_view text) {
    std::vector<uint8_t> out;
    for (char c : text) {
      out.push_back(uint8_t(c));
      out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
  };
  corv::platform::StoredValue value;
  for (const char* name : {"Type", "DeviceType"}) {
    ASSERT_EQ(key->read_value(name, &value), corv::STATUS_SUCCESS) << name;
    EXPECT_EQ(value.type, corv::platform::REG_SZ);
    EXPECT_EQ(value.data, text_value("CdRomPeripheral"));
  }
  ASSERT_EQ(key->read_value("Identifier", &value), corv::STATUS_SUCCESS);
  // The identifier is made from the inquiry identity strings joined together, with no separator
  // between the first two.
  EXPECT_EQ(value.data, text_value("QuorvaneVirtual DVD-ROM 1.0A"));
  ASSERT_EQ(key->read_value("InquiryData", &value), corv::STATUS_SUCCESS);
  EXPECT_EQ(value.type, corv::platform::REG_BINARY);
  EXPECT_EQ(value.data, std::vector<uint8_t>(kInquiryData.begin(), kInquiryData.end()));

  std::unique_ptr<corv::platform::RegistryKey> port;
  ASSERT_EQ(h.kernel().registry().open_key("\\Registry\\Machine\\Hardware\\DeviceMap\\Scsi\\Scsi Port 0", &port),
            corv::STATUS_SUCCESS);
  ASSERT_EQ(port->read_value("Driver", &value), corv::STATUS_SUCCESS);
  EXPECT_EQ(value.data, text_value("ondrel"));
  std::unique_ptr<corv::platform::RegistryKey> initiator;
  // The port key also carries an initiator key with id 255, next to the bus's target keys.
  EXPECT_EQ(h.kernel().registry().open_key(
                "\\Registry\\Machine\\Hardware\\DeviceMap\\Scsi\\Scsi Port 0\\SCSI Bus 0\\Initiator Id 255", &initiator),
            corv::STATUS_SUCCESS);
}

}  // namespace
}  // namespace ondrel::testing
