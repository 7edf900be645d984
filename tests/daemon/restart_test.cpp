// What survives a restart of the daemon: the drives, their images and their
// region state, as the saved values under the parameters key say.
#include <string>

#include "driver/platform/kernel.h"
#include "shared/hive/registry.h"
#include "shared/folders/state_directory.h"
#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "tests/daemon/daemon_fixture.h"

namespace ondrel::daemon_test {
namespace {

// Full registry path of the daemon's parameters key, under the platform's services key path;
// set_parameter writes its values there.
const std::string kParametersKey = std::string(corv::platform::kServicesKeyPath) + "\\ondrel\\parameters";

// Writes a value under the daemon's parameters key, as another program on the
// machine (the tray program, an administrator) would.
void set_parameter(const std::string& state_dir, const std::string& name, uint32_t type,
                   const std::vector<uint8_t>& data) {
  // Opens the registry store in the given state folder directly, not through the daemon. Each
  // caller here does so while no daemon runs on that folder, so the value is in place when the
  // daemon next starts. An ASSERT failure returns from this helper only, not from the calling
  // test.
  std::unique_ptr<corv::platform::Registry> registry;
  ASSERT_EQ(corv::platform::Registry::create(corv::platform::registry_folder(state_dir), &registry),
            corv::STATUS_SUCCESS);
  // Creating the key path first lets open_key find the key even in a fresh state folder that has
  // no parameters key yet, as in the slot-seven test.
  ASSERT_EQ(registry->create_key_path(kParametersKey), corv::STATUS_SUCCESS);
  std::unique_ptr<corv::platform::RegistryKey> key;
  ASSERT_EQ(registry->open_key(kParametersKey, &key), corv::STATUS_SUCCESS);
  ASSERT_EQ(key->set_value(name, type, data), corv::STATUS_SUCCESS);
}

// Sends a 12-byte REPORT KEY command (opcode 0xA4) and returns the 8 bytes of data it reads. The
// checks are non-fatal, so the caller still compares whatever came back.
std::vector<uint8_t> report_rpc_state(ControlClient& client) {
  std::vector<uint8_t> cdb(12, 0);
  cdb[0] = 0xA4;
  cdb[9] = 8;   // allocation length
  cdb[10] = 8;  // key format: RPC state
  // The 8 is the data-in length and matches the allocation length in cdb[9].
  PassThroughResult r = pass_through(client, {cdb, 8});
  EXPECT_EQ(r.answer.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(r.record.scsi_status, 0);
  return r.data;
}

// Sends a SEND KEY command (opcode 0xA3) with an 8-byte parameter list. Bytes 0 and 1 give the
// length of the rest of the list (6), and byte 4 carries the region mask.
void send_region_mask(ControlClient& client, uint8_t mask) {
  std::vector<uint8_t> cdb(12, 0);
  cdb[0] = 0xA3;
  cdb[9] = 8;   // parameter list length
  cdb[10] = 6;  // key format: RPC structure
  PassThroughCall pt{cdb, 8, 0, {0, 6, 0, 0, mask, 0, 0, 0}};
  PassThroughResult r = pass_through(client, pt);
  ASSERT_EQ(r.answer.status, corv::STATUS_SUCCESS);
  ASSERT_EQ(r.record.scsi_status, 0);
}

// The report expected before and after the restart is byte for byte the same, with the mask 0xFE
// sent above showing in byte 5.
TEST_F(DaemonTest, MountedImageAndRegionComeBackAfterRestart) {
  ASSERT_EQ(mount_path(client(), first_drive_id(), iso_path()).status, corv::STATUS_SUCCESS);
  send_region_mask(client(), 0xFE);
  ASSERT_EQ(report_rpc_state(client()), (std::vector<uint8_t>{0, 6, 0, 0, 0x65, 0xFE, 1, 0}));

  // The mount and the mask went to the previous process, so every check after this one can only
  // pass from what that process saved.
  restart();
  ASSERT_EQ(list_drives(client()).size(), 1u);
  std::optional<corv::DRIVE_INFO> info = query_drive(client(), first_drive_id());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->path, iso_path());
  // Reading four 2048-byte sectors from LBA 16 and comparing them with the image shows that the
  // image was reopened, not only that its path was remembered.
  PassThroughResult read = pass_through(client(), {read10_cdb(16, 4), 4 * 2048});
  EXPECT_EQ(read.data, iso_sectors(16, 4));
  EXPECT_EQ(report_rpc_state(client()), (std::vector<uint8_t>{0, 6, 0, 0, 0x65, 0xFE, 1, 0}));
}

// With Disable_AutoMount set to 0, the saved drives come back empty. With 1, the saved image is
// mounted again, which shows that the record survived the empty start.
TEST_F(DaemonTest, AutoMountOffStartsTheDrivesEmpty) {
  ASSERT_EQ(set_count(client(), 2).status, corv::STATUS_SUCCESS);
  const std::vector<uint32_t> ids = list_drives(client());
  ASSERT_EQ(mount_path(client(), ids[1], iso_path()).status, corv::STATUS_SUCCESS);
  // The connection to the old process is closed before the stop, and a new one is made after the
  // start.
  client_.reset();
  ASSERT_EQ(daemon().stop(SIGTERM), 0) << daemon().log();

  set_parameter(daemon().state_dir(), "Disable_AutoMount", corv::platform::REG_DWORD, u32_bytes(0));
  ASSERT_TRUE(daemon().start()) << daemon().log();
  client_ = daemon().connect();
  ASSERT_NE(client_, nullptr);
  const std::vector<uint32_t> restored = list_drives(client());
  ASSERT_EQ(restored.size(), 2u) << "the drives come back";
  for (uint32_t id : restored) {
    std::optional<corv::DRIVE_INFO> info = query_drive(client(), id);
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->path.has_value()) << "drive " << id << " stays empty";
  }

  // Any nonzero value mounts again: the saved record was kept.
  client_.reset();
  ASSERT_EQ(daemon().stop(SIGTERM), 0) << daemon().log();
  set_parameter(daemon().state_dir(), "Disable_AutoMount", corv::platform::REG_DWORD, u32_bytes(1));
  ASSERT_TRUE(daemon().start()) << daemon().log();
  client_ = daemon().connect();
  ASSERT_NE(client_, nullptr);
  const std::vector<uint32_t> again = list_drives(client());
  ASSERT_EQ(again.size(), 2u);
  // again[1] is taken to be the same drive that got the image through ids[1], so this relies on
  // list_drives returning the drives in the same order after each start.
  std::optional<corv::DRIVE_INFO> second = query_drive(client(), again[1]);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->path, iso_path());
}

// The state folder holds a single value named "7": a REG_SZ of two bytes, 'x' and a terminator.
// That is enough for the daemon to create one empty drive whose target id is 7.
TEST_F(DaemonTest, ValueSevenAloneCreatesTheDriveInSlotSeven) {
  client_.reset();
  ASSERT_EQ(daemon().stop(SIGTERM), 0) << daemon().log();
  // A fresh state folder whose parameters key holds nothing but "7", of a type
  // and length no drive record has.
  const std::string state = dir_.file("state7");
  set_parameter(state, "7", corv::platform::REG_SZ, {'x', 0});
  // The new process shares the stopped fixture daemon's runtime folder but has a state folder of
  // its own.
  DaemonProcess fresh(daemon().runtime_dir(), state, dir_.file("fresh.log"));
  ASSERT_TRUE(fresh.start()) << fresh.log();
  auto client = fresh.connect();
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(list_drives(*client).size(), 1u);

  // IOCTL_SCSI_GET_ADDRESS answers with an 8-byte address record. The test reads the target id
  // from byte 6.
  RequestFrame address;
  address.control_code = corv::IOCTL_SCSI_GET_ADDRESS;
  address.output_capacity = 8;
  address.target = kTargetCdrom0;
  AnswerFrame a = call(*client, address);
  ASSERT_EQ(a.status, corv::STATUS_SUCCESS);
  ASSERT_EQ(a.output.size(), 8u);
  EXPECT_EQ(a.output[6], 7) << "target id = slot";
  std::optional<corv::DRIVE_INFO> info = query_drive(*client, list_drives(*client).front());
  ASSERT_TRUE(info.has_value());
  EXPECT_FALSE(info->path.has_value());
  // The client is released before the stop, the same order the fixture tests use.
  client.reset();
  EXPECT_EQ(fresh.stop(SIGTERM), 0) << fresh.log();
}

}  // namespace
}  // namespace ondrel::daemon_test
