// Driver entry, AddDevice and the bus's start: names, links, the default
// drive, the port number, and the platform versions that change them.
#include <gtest/gtest.h>

#include "driver/core/bus/bus_names.h"
#include "driver/platform/io/device_control.h"
#include "driver/platform/mount/mount_manager.h"
#include "driver/platform/pnp/pnp_manager.h"
#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"
#include "tests/driver_bus/bus_harness.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::testing {
namespace {

using corv::platform::DeviceRef;
using corv::testing::TempDir;
namespace major = corv::platform::major;

// Returns an empty `DeviceRef` when the name is not found, because the lookup's status is ignored
// and `device` stays default-made. The tests use `bool(lookup(...))` to test whether a name
// exists.
DeviceRef lookup(corv::platform::Kernel& kernel, std::string_view name) {
  DeviceRef device;
  kernel.names().lookup_device(name, &device);
  return device;
}

TEST(BusStart, FirstStartWithoutParametersKeyMakesOneDriveInSlotZero) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  BusContext& bus = h.bus();
  // On a first start the only drive gets identifier 1 and slot 0. The later tests show that
  // identifiers and slots are counted separately.
  EXPECT_EQ(present_drive_ids(bus), std::vector<uint32_t>{1});
  EXPECT_EQ(present_slots(bus), std::vector<uint32_t>{0});
  EXPECT_EQ(bus.pnp_state.load(), PnpState::kStarted);
  EXPECT_EQ(bus.device_power.load(), corv::platform::device_power::kD0);
  // The default drive is saved, so that the next start restores it.
  std::vector<uint8_t> record;
  ASSERT_TRUE(h.read_parameter("0", &record));
  // An empty drive's saved record is four zero bytes. The persistence tests show the same record
  // after an image is unmounted.
  EXPECT_EQ(record, std::vector<uint8_t>(4, 0));
  // The platform started it: the CD-ROM class sits on it and it got a letter.
  EXPECT_EQ(h.kernel().mount_manager().device_for_letter('D'),
            corv::platform::attached_top(*find_present_drive_in_slot(bus, 0)->self));
}

TEST(BusStart, BusDeviceAnswersUnderAllItsNames) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  DeviceRef bus = h.bus_device();
  ASSERT_TRUE(bus);
  for (std::string_view name : {"\\DosDevices\\ondrel", "\\Device\\ScsiPort0", "\\??\\Scsi0:"}) {
    EXPECT_EQ(lookup(h.kernel(), name), bus) << name;
  }
  // A started bus holds exactly one SCSI port in the configuration count, and has its port key in
  // the volatile device map.
  EXPECT_EQ(h.kernel().configuration().scsi_port_count.load(), 1u);
  EXPECT_NE(h.kernel().registry().dump_volatile().find("Scsi Port 0"), std::string::npos);
  // Resolving names does not open the bus. Only a create request raises `open_count`, as the
  // control-device test shows.
  EXPECT_EQ(h.bus().open_count.load(), 0);
  // The bus device sits on top of the root-enumerated physical device, so requests sent to the
  // physical device reach the bus first.
  EXPECT_EQ(corv::platform::attached_top(h.physical()), bus);
}

TEST(BusStart, ControlDeviceHandsControlRequestsToTheBusAndRefusesTheRest) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  DeviceRef control = lookup(h.kernel(), "\\DosDevices\\ondrel0");
  ASSERT_TRUE(control);
  EXPECT_NE(control, h.bus_device());

  // A drive-list request with a 64-byte output buffer. The returned `information` gives the number
  // of bytes that `decode_drive_list` may read.
  auto list = corv::platform::build_device_control_request(corv::IOCTL_VDRIVE_LIST, {}, 64);
  EXPECT_EQ(corv::platform::send_request(*control, *list), corv::STATUS_SUCCESS);
  auto ids = corv::decode_drive_list(list->system_buffer.data(), list->io_status.information);
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(*ids, std::vector<uint32_t>{1});

  // A create on the control device counts as an open of the bus itself, so `open_count` goes from
  // 0 to 1.
  EXPECT_EQ(send_major(*control, major::kCreate)->io_status.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(h.bus().open_count.load(), 1);
  // The control device answers Plug and Play and power requests with `NO_SUCH_DEVICE`, and other
  // majors with `DELETE_PENDING`. A removed bus gives the same statuses in the drive creation
  // tests.
  EXPECT_EQ(send_pnp(*control, corv::platform::pnp_minor::kQueryCapabilities)->io_status.status,
            corv::STATUS_NO_SUCH_DEVICE);
  EXPECT_EQ(send_power(*control, corv::platform::power_minor::kQueryPower, corv::platform::PowerType::kDevice,
                       corv::platform::device_power::kD0)
                ->io_status.status,
            corv::STATUS_NO_SUCH_DEVICE);
  EXPECT_EQ(send_major(*control, major::kSystemControl)->io_status.status, corv::STATUS_DELETE_PENDING);
}

TEST(BusStart, TakesTheFirstFreePortNumbers) {
  TempDir state;
  BusHarness h(state.path());
  // Another SCSI adapter holds port 0 and the link number 0.
  ASSERT_EQ(h.kernel().names().create_symbolic_link("\\Device\\ScsiPort0", "\\Device\\Elsewhere"),
            corv::STATUS_SUCCESS);
  // With both port 0 and link number 0 taken, the bus must search for free numbers instead of
  // assuming 0.
  ASSERT_EQ(h.kernel().names().create_symbolic_link("\\??\\Scsi0:", "\\Device\\Elsewhere"), corv::STATUS_SUCCESS);
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  EXPECT_EQ(h.bus().port_number, 1u);
  EXPECT_EQ(h.bus().scsi_link_number, 1u);
  EXPECT_EQ(lookup(h.kernel(), "\\Device\\ScsiPort1"), h.bus_device());
  // The port number also goes into each drive's SCSI address, so drives report port 1 here.
  EXPECT_EQ(find_present_drive_in_slot(h.bus(), 0)->drive.address.port_number, 1);
  EXPECT_NE(h.kernel().registry().dump_volatile().find("Scsi Port 1"), std::string::npos);
}

// Platforms that change what the driver makes: a major version of 5 or less
// gets no control device; a driver model older than 1.10 keeps no registry path,
// so nothing is saved (and the bus still starts with its default drive).
TEST(BusStart, OlderPlatforms) {
  // Each case pairs platform versions with the two things they are expected to change: whether a
  // control device exists and whether records are saved.
  struct Case {
    uint32_t major_version;
    uint8_t wdm_major;
    uint8_t wdm_minor;
    bool control_device;
    bool saves;
  };
  // The first case has major version 5, so there is no control device, but its driver model is new
  // enough to save records. The second case has a current major version, but its driver model is 1
  // with minor 0x05, so nothing is saved.
  for (const Case& c : {Case{5, 6, 0x30, false, true}, Case{10, 1, 0x05, true, false}}) {
    TempDir state;
    corv::platform::KernelConfig config;
    config.major_version = c.major_version;
    config.wdm_major = c.wdm_major;
    config.wdm_minor = c.wdm_minor;
    BusHarness h(state.path(), config);
    ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
    // Checks the control device's `\Device` name. `bool` of an empty reference is false, which is
    // how absence is detected.
    EXPECT_EQ(bool(lookup(h.kernel(), "\\Device\\ondrel0")), c.control_device) << c.major_version;
    std::vector<uint8_t> record;
    EXPECT_EQ(h.read_parameter("0", &record), c.saves) << int(c.wdm_minor);
    // In both cases the bus still starts with its default drive.
    EXPECT_EQ(present_drive_ids(h.bus()), std::vector<uint32_t>{1});
  }
}

TEST(BusStart, SecondAddDeviceFailsOnTheTakenNameAndLeavesTheFirstBusAlone) {
  TempDir state;
  BusHarness h(state.path());
  ASSERT_EQ(h.add_bus(), corv::STATUS_SUCCESS);
  DeviceRef second;
  // The second root device fails on the name already taken by the first bus.
  EXPECT_EQ(h.kernel().pnp().add_root_device(h.driver(), "ondrel", &second), corv::STATUS_OBJECT_NAME_COLLISION);
  // The port count stays 1, so the failed add did not claim a port or leave a count behind.
  EXPECT_EQ(h.kernel().configuration().scsi_port_count.load(), 1u);
  EXPECT_EQ(lookup(h.kernel(), "\\DosDevices\\ondrel"), h.bus_device());
}

}  // namespace
}  // namespace ondrel::testing
