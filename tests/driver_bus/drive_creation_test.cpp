// Creating drives, marking them absent, the platform removing them, and the
// identifiers and texts a drive reports.
#include <gtest/gtest.h>

#include "driver/core/bus/drive_identifiers.h"
#include "driver/platform/io/device_control.h"
#include "driver/platform/pnp/pnp_manager.h"
#include "shared/text/utf16.h"
#include "tests/driver_bus/bus_harness.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::testing {
namespace {

using corv::testing::TempDir;
namespace pnp_minor = corv::platform::pnp_minor;

// Reads into a throwaway buffer and keeps only whether the value exists.
bool has_parameter(BusHarness& h, const std::string& name) {
  std::vector<uint8_t> bytes;
  return h.read_parameter(name, &bytes);
}

// Copies the whole drive list under the bus lock. Unlike `present_drive_ids`, this copy also
// includes drives marked absent that are not yet deleted.
std::vector<DriveRef> drives_of(BusContext& bus) {
  std::lock_guard<std::mutex> guard(bus.lock);
  return bus.drives;
}

// The device map key path uses the drive's slot as its target id; the slot-10 drive reports
// "Target ID 10". So `target` here is a slot number, not a drive identifier.
bool target_keys_exist(BusHarness& h, uint32_t target) {
  std::unique_ptr<corv::platform::RegistryKey> key;
  return corv::nt_success(h.kernel().registry().open_key(
      "\\Registry\\Machine\\Hardware\\DeviceMap\\Scsi\\Scsi Port 0\\SCSI Bus 0\\Target Id " + std::to_string(target) +
          "\\Logical Unit Id 0",
      &key));
}

TEST(DriveCreation, NewDriveTakesTheSlotOfARemovedOneWithANewIdentifier) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  BusContext& bus = h.bus();
  ASSERT_EQ(create_drive(bus, allocate_drive_id(h.globals())), corv::STATUS_SUCCESS);
  ASSERT_EQ(create_drive(bus, allocate_drive_id(h.globals())), corv::STATUS_SUCCESS);
  h.settle();
  // Identifiers come from `allocate_drive_id` in increasing order: 2, then 3, after the default
  // drive's 1. They fill slots 1 and 2.
  ASSERT_EQ(present_drive_ids(bus), (std::vector<uint32_t>{1, 2, 3}));
  DriveRef middle = find_present_drive(bus, 2);
  ASSERT_TRUE(middle);

  ASSERT_EQ(mark_drive_absent(bus, 2), corv::STATUS_SUCCESS);
  h.settle();
  // The platform removed it: its device and saved record are gone.
  EXPECT_TRUE(middle->self->deleted());
  EXPECT_EQ(middle->pnp_state.load(), PnpState::kDeleted);
  // Saved records are named by slot, so drive 2's record is "1". It goes away along with the
  // drive's device map keys.
  EXPECT_FALSE(has_parameter(h, "1"));
  EXPECT_FALSE(target_keys_exist(h, 1));
  EXPECT_EQ(present_slots(bus), (std::vector<uint32_t>{0, 2}));

  ASSERT_EQ(create_drive(bus, allocate_drive_id(h.globals())), corv::STATUS_SUCCESS);
  h.settle();
  // The new drive gets identifier 4, not the freed 2: identifiers are not reused.
  EXPECT_EQ(present_drive_ids(bus), (std::vector<uint32_t>{1, 3, 4}));
  // Slots are reused. The new drive takes slot 1, the lowest free slot, so it inherits the record
  // name "1" and target id 1.
  EXPECT_EQ(find_present_drive(bus, 4)->slot(), 1u);
  EXPECT_TRUE(has_parameter(h, "1"));
  EXPECT_TRUE(target_keys_exist(h, 1));
  // Three children remain: the two old drives plus the new one. The removed drive is no longer a
  // child.
  EXPECT_EQ(h.kernel().pnp().children_of(h.physical()).size(), 3u);
}

// A drive created while an absent one still sits in the slot takes the slot at
// once; the old drive's removal must then leave the new drive's saved record
// and device map keys alone.
TEST(DriveCreation, RemovalOfADisplacedDriveKeepsTheNewDrivesRecord) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  BusContext& bus = h.bus();
  ASSERT_EQ(create_drive(bus, allocate_drive_id(h.globals())), corv::STATUS_SUCCESS);
  h.settle();
  DriveRef old_drive = find_present_drive(bus, 2);
  ASSERT_TRUE(old_drive);
  // From here on this test plays the platform's part itself.
  h.kernel().pnp().stop();

  ASSERT_EQ(mark_drive_absent(bus, 2), corv::STATUS_SUCCESS);
  DriveRef new_drive;
  ASSERT_EQ(create_drive(bus, allocate_drive_id(h.globals()), &new_drive), corv::STATUS_SUCCESS);
  // The new drive takes slot 1 even though the old drive there is absent but not yet deleted. Two
  // drives now share the slot's record and keys.
  EXPECT_EQ(new_drive->slot(), 1u);

  auto relations = corv::platform::build_pnp_request(pnp_minor::kQueryDeviceRelations);
  relations->relation_type = corv::platform::RelationType::kBus;
  corv::platform::send_request(*h.bus_device(), *relations);
  ASSERT_EQ(relations->io_status.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(relations->relations.size(), 2u);  // drives 1 and 3, not the absent one
  corv::platform::DeviceRef old_top = corv::platform::attached_top(*old_drive->self);
  // Surprise removal first, then remove, both sent to the top of the old drive's stack, in the
  // order the platform uses.
  send_pnp(*old_top, pnp_minor::kSurpriseRemoval);
  EXPECT_EQ(send_pnp(*old_top, pnp_minor::kRemoveDevice)->io_status.status, corv::STATUS_SUCCESS);

  EXPECT_TRUE(old_drive->self->deleted());
  // The slot still maps to the new drive after the old one is deleted.
  EXPECT_EQ(find_present_drive_in_slot(bus, 1), new_drive);
  EXPECT_TRUE(has_parameter(h, "1"));
  EXPECT_TRUE(target_keys_exist(h, 1));
}

// A drive created and marked absent before any relations answer named it is
// unknown to the platform, so no remove will ever come for it: the relations
// answer itself must end it, saved values included, or it would come back at
// the next start.
TEST(DriveCreation, DriveMarkedAbsentBeforeTheFirstRelationsAnswerIsEndedByIt) {
  TempDir state;
  {
    BusHarness h(state.path());
    ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
    BusContext& bus = h.bus();
    // The test sends the relations query itself, so none runs in between.
    h.kernel().pnp().stop();
    DriveRef unseen;
    // Creating the drive already saves its record "1", before the platform has ever seen it.
    ASSERT_EQ(create_drive(bus, allocate_drive_id(h.globals()), &unseen), corv::STATUS_SUCCESS);
    ASSERT_TRUE(has_parameter(h, "1"));
    ASSERT_EQ(mark_drive_absent(bus, unseen->drive_id()), corv::STATUS_SUCCESS);

    auto relations = corv::platform::build_pnp_request(pnp_minor::kQueryDeviceRelations);
    relations->relation_type = corv::platform::RelationType::kBus;
    corv::platform::send_request(*h.bus_device(), *relations);
    ASSERT_EQ(relations->io_status.status, corv::STATUS_SUCCESS);
    // Only the default drive is reported, since the unseen drive is absent.
    EXPECT_EQ(relations->relations.size(), 1u);

    EXPECT_TRUE(unseen->self->deleted());
    EXPECT_EQ(unseen->pnp_state.load(), PnpState::kDeleted);
    // The relations answer removed the unseen drive from the bus list as well as deleting its
    // device.
    EXPECT_EQ(drives_of(bus).size(), 1u);
    EXPECT_FALSE(has_parameter(h, "1"));
    EXPECT_FALSE(target_keys_exist(h, 1));
    EXPECT_TRUE(has_parameter(h, "0"));
  }
  BusHarness restarted(state.path());
  ASSERT_EQ(restarted.add_bus(), corv::STATUS_SUCCESS);
  // After a restart on the same state folder only slot 0 comes back, because record "1" was
  // deleted with the drive.
  EXPECT_EQ(present_slots(restarted.bus()), std::vector<uint32_t>{0});
}

// A drive the platform has seen is left for the platform's remove: the
// relations answer that leaves it out only marks it reported missing.
TEST(DriveCreation, ReportedDriveMarkedAbsentWaitsForThePlatformsRemove) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  BusContext& bus = h.bus();
  DriveRef seen;
  ASSERT_EQ(create_drive(bus, allocate_drive_id(h.globals()), &seen), corv::STATUS_SUCCESS);
  // Settling before the stop lets the platform see the drive in a relations answer, so the drive
  // counts as reported.
  h.settle();
  h.kernel().pnp().stop();
  ASSERT_EQ(mark_drive_absent(bus, seen->drive_id()), corv::STATUS_SUCCESS);

  auto relations = corv::platform::build_pnp_request(pnp_minor::kQueryDeviceRelations);
  relations->relation_type = corv::platform::RelationType::kBus;
  corv::platform::send_request(*h.bus_device(), *relations);
  // The drive is left out of the answer but is neither deleted nor stripped of its record. Both
  // happen only on the platform's remove below.
  EXPECT_EQ(relations->relations.size(), 1u);
  EXPECT_FALSE(seen->self->deleted());
  EXPECT_TRUE(has_parameter(h, "1"));

  corv::platform::DeviceRef top = corv::platform::attached_top(*seen->self);
  // The remove goes to the top of the drive's stack, as the platform sends it. The bus side then
  // deletes the device and record "1".
  EXPECT_EQ(send_pnp(*top, pnp_minor::kRemoveDevice)->io_status.status, corv::STATUS_SUCCESS);
  EXPECT_TRUE(seen->self->deleted());
  EXPECT_FALSE(has_parameter(h, "1"));
}

TEST(DriveCreation, RefusedCreations) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  BusContext& bus = h.bus();
  // `create_drive` accepts an identifier chosen by the caller, but refuses one already in use; 1
  // belongs to the default drive.
  EXPECT_EQ(create_drive(bus, 1), corv::STATUS_INVALID_PARAMETER);  // identifier of the default drive
  EXPECT_EQ(create_drive_in_slot(bus, 50, 0), corv::STATUS_INVALID_PARAMETER);  // slot 0 is taken
  // Slot 16 is out of range, so valid slots are 0 to 15. The error is the same resource status as
  // a full bus, not an invalid-parameter one.
  EXPECT_EQ(create_drive_in_slot(bus, 50, 16), corv::STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(mark_drive_absent(bus, 99), corv::STATUS_NO_SUCH_DEVICE);
  // Identifiers 2 to 16 fill slots 1 to 15, which with slot 0 makes all 16 slots taken.
  for (uint32_t id = 2; id <= 16; ++id) ASSERT_EQ(create_drive(bus, id), corv::STATUS_SUCCESS) << id;
  EXPECT_EQ(count_present_drives(bus), 16u);
  // A seventeenth drive finds no free slot and is refused.
  EXPECT_EQ(create_drive(bus, 17), corv::STATUS_INSUFFICIENT_RESOURCES);
  h.settle();
  EXPECT_EQ(present_drive_ids(bus).size(), 16u);
}

TEST(DriveCreation, IdentifiersAndTextsOfTheDriveInSlotTen) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  ASSERT_EQ(create_drive_in_slot(h.bus(), 7, 10), corv::STATUS_SUCCESS);
  h.settle();
  const corv::platform::DeviceNodeInfo* node = nullptr;
  std::vector<corv::platform::DeviceNodeInfo> children = h.kernel().pnp().children_of(h.physical());
  for (const auto& child : children) {
    // The instance id is the slot number written as four decimal digits, so slot 10 gives "0010".
    if (child.instance_id == "0010") node = &child;
  }
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->device_id, "SCSI\\CdRom&Ven_Quorvane&Prod_Virtual_DVD-ROM&Rev_1.0A");
  EXPECT_EQ(node->hardware_ids,
            (std::vector<std::string>{"SCSI\\CdRom&Ven_Quorvane&Prod_Virtual_DVD-ROM&Rev_1.0A",
                                      "SCSI\\CdRom&Ven_Quorvane&Prod_Virtual_DVD-ROM", "SCSI\\CdRom&Ven_Quorvane",
                                      "Ven_Quorvane&Prod_Virtual_DVD-ROM&Rev_1.0A", "GenCdRom"}));
  EXPECT_EQ(node->compatible_ids, (std::vector<std::string>{"SCSI\\CdRom", "SCSI\\RAW"}));
  // The description is the vendor and product text followed by the four-digit instance id.
  EXPECT_EQ(node->description, "Quorvane Virtual DVD-ROM0010");
  // The location text reports bus 0, the slot as the target id, and LUN 0.
  EXPECT_EQ(node->location, "Bus Number 0, Target ID 10, LUN 0");
  // Capabilities come from the bus's stack, where the bus sets them.
  EXPECT_TRUE(node->capabilities.raw_device_ok);
  EXPECT_TRUE(node->capabilities.eject_supported);
  EXPECT_TRUE(node->capabilities.surprise_removal_ok);
  EXPECT_FALSE(node->capabilities.device_d1);
  EXPECT_EQ(node->capabilities.ui_number, 0xFFFFFFFFu);
  EXPECT_TRUE(node->has_function_driver);  // the CD-ROM class took it by "GenCdRom"
}

TEST(DriveCreation, RemovingTheBusDeletesEveryDriveWithItsValues) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  BusContext& bus = h.bus();
  ASSERT_EQ(create_drive(bus, allocate_drive_id(h.globals())), corv::STATUS_SUCCESS);
  h.settle();
  std::vector<DriveRef> drives = drives_of(bus);
  ASSERT_EQ(drives.size(), 2u);
  // Writes a "<slot>_Properties" value for each drive, so the bus removal must delete these as
  // well as the plain records.
  for (const DriveRef& drive : drives) drive->drive.save_properties(drive->drive);
  ASSERT_TRUE(has_parameter(h, "1_Properties"));

  corv::platform::DeviceRef bus_device = h.bus_device();
  // Removing the root device deletes every drive, the bus device, their saved values, the device
  // map port key, the port count and all six names below.
  ASSERT_EQ(h.kernel().pnp().remove_root_device(h.physical()), corv::STATUS_SUCCESS);
  for (const DriveRef& drive : drives) EXPECT_TRUE(drive->self->deleted());
  EXPECT_TRUE(bus_device->deleted());
  for (const char* name : {"0", "1", "0_Properties", "1_Properties"}) EXPECT_FALSE(has_parameter(h, name)) << name;
  EXPECT_EQ(h.kernel().registry().dump_volatile().find("Scsi Port 0"), std::string::npos);
  EXPECT_EQ(h.kernel().configuration().scsi_port_count.load(), 0u);
  for (std::string_view name : {"\\Device\\ondrel", "\\DosDevices\\ondrel", "\\Device\\ondrel0",
                                "\\DosDevices\\ondrel0", "\\Device\\ScsiPort0", "\\??\\Scsi0:"}) {
    EXPECT_FALSE(h.kernel().names().exists(name)) << name;
  }
  // Requests that still reach the removed bus are refused.
  EXPECT_EQ(send_pnp(*bus_device, pnp_minor::kQueryCapabilities)->io_status.status, corv::STATUS_NO_SUCH_DEVICE);
  EXPECT_EQ(send_major(*bus_device, corv::platform::major::kSystemControl)->io_status.status,
            corv::STATUS_DELETE_PENDING);
}

TEST(DriveCreation, SurpriseRemovalLeavesTheDrivesToThePlatform) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  BusContext& bus = h.bus();
  ASSERT_EQ(create_drive(bus, allocate_drive_id(h.globals())), corv::STATUS_SUCCESS);
  h.settle();
  std::vector<DriveRef> drives = drives_of(bus);
  corv::platform::DeviceRef bus_device = h.bus_device();
  // On a surprise removal the bus only detaches its drives, setting `parent` to null. Each drive
  // is then deleted by the remove the platform sends to it.
  h.kernel().pnp().surprise_remove_root_device(h.physical());
  for (const DriveRef& drive : drives) {
    EXPECT_EQ(drive->parent.load(), nullptr);
    EXPECT_TRUE(drive->self->deleted());  // removed by the platform's own remove
  }
  EXPECT_TRUE(bus_device->deleted());
  EXPECT_EQ(h.kernel().registry().dump_volatile().find("Scsi Port 0"), std::string::npos);
}

}  // namespace
}  // namespace ondrel::testing
