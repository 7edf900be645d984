// The SCSI adapter and storage queries of the bus and the drives, the codes
// each refuses, and the control device's forwarding to the bus.
#include <algorithm>

#include "driver/core/bus/bus_names.h"
#include "driver/core/control/adapter_records.h"
#include "driver/core/scsi/inquiry_data.h"
#include "driver/platform/io/device_control.h"
#include "driver/platform/io/function_codes.h"
#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "tests/control/control_fixture.h"

namespace ondrel::control_test {
namespace {

using corv::load_le16;
using corv::load_le32;
namespace major = corv::platform::major;

// Sends SCSI adapter and storage control codes to the bus device and to single drives of a freshly
// loaded driver, and checks the answer bytes and status of each. The bus answers the inquiry data
// and capabilities codes; a drive answers address, hotplug, capabilities and storage property
// queries. Each device refuses the codes meant for the other, and unknown codes, with an
// invalid-request status. The control device forwards handle requests and the drive list to the
// bus, and once the bus is removed every handle request and control code on it fails.
TEST_F(ControlTest, InquiryDataListsEveryPresentDrive) {
  ASSERT_EQ(load_le32(driver().set_count(2).output.data()), 2u);
  // With two drives the answer needs 12 + 2 * 52 = 116 bytes, so a 115-byte buffer is one short.
  EXPECT_EQ(driver().bus_call(corv::IOCTL_SCSI_GET_INQUIRY_DATA, {}, 115).status, corv::STATUS_BUFFER_TOO_SMALL);

  Answer a = driver().bus_call(corv::IOCTL_SCSI_GET_INQUIRY_DATA, {}, 200);
  ASSERT_EQ(a.status, corv::STATUS_SUCCESS);
  ASSERT_EQ(a.information, 12u + 2 * 52);
  const uint8_t* p = a.output.data();
  EXPECT_EQ(p[0], 1) << "one bus";
  EXPECT_EQ(p[4], 2) << "logical units";
  EXPECT_EQ(p[5], 0xFF) << "initiator id";
  // The offset at byte 8 points to the first inquiry entry, which follows the 12-byte header.
  EXPECT_EQ(load_le32(p + 8), 12u);
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const uint8_t* e = p + 12 + 52 * i;
    EXPECT_EQ(e[0], 0) << "path";
    EXPECT_EQ(e[1], i) << "target = slot";
    EXPECT_EQ(e[2], 0) << "lun";
    EXPECT_EQ(load_le32(e + 4), 36u);
    // Each entry is 52 bytes, a 12-byte header and 36 bytes of inquiry data; entry 0 links to the
    // next at 12 + 52 = 64, and the last entry's link is 0.
    EXPECT_EQ(load_le32(e + 8), i == 0 ? 64u : 0u) << "offset of the next entry";
    EXPECT_TRUE(std::equal(kInquiryData.begin(), kInquiryData.end(), e + 12));
  }

  driver().set_count(0);
  // With no drives the 12-byte header alone is the whole answer, so a 12-byte buffer is enough.
  Answer none = driver().bus_call(corv::IOCTL_SCSI_GET_INQUIRY_DATA, {}, 12);
  ASSERT_EQ(none.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(none.information, 12u);
  EXPECT_EQ(none.output[4], 0);
  EXPECT_EQ(load_le32(none.output.data() + 8), 0u) << "no drives: no inquiry data offset";
}

TEST_F(ControlTest, CapabilitiesOfBusAndDrive) {
  const std::vector<uint8_t> expected_bus = {24, 0, 0, 0, 0, 0, 1, 0, 16, 0, 0, 0,
                                             0,  0, 0, 0, 3, 0, 0, 0, 0,  0, 1, 0};
  // The capabilities answer is exactly 24 bytes; one byte fewer is too small for both the bus and
  // a drive.
  Answer bus = driver().bus_call(corv::IOCTL_SCSI_GET_CAPABILITIES, {}, 24);
  ASSERT_EQ(bus.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(bus.information, 24u);
  EXPECT_EQ(bus.output, expected_bus);
  EXPECT_EQ(driver().bus_call(corv::IOCTL_SCSI_GET_CAPABILITIES, {}, 23).status, corv::STATUS_BUFFER_TOO_SMALL);

  auto& drive = *driver().drive_in_slot(0)->self;
  Answer a = driver().call(drive, {corv::IOCTL_SCSI_GET_CAPABILITIES, {}, 24});
  ASSERT_EQ(a.status, corv::STATUS_SUCCESS);
  // A drive's answer differs from the bus's at offset 16, where the bus gives 3 and a drive gives
  // 1.
  EXPECT_EQ(load_le32(a.output.data() + 16), 1u) << "alignment mask of a drive";
  EXPECT_EQ(driver().call(drive, {corv::IOCTL_SCSI_GET_CAPABILITIES, {}, 23}).status, corv::STATUS_BUFFER_TOO_SMALL);
}

TEST_F(ControlTest, DriveAddressAndHotplugInfo) {
  driver().set_count(2);
  auto& drive = *driver().drive_in_slot(1)->self;
  Answer address = driver().call(drive, {corv::IOCTL_SCSI_GET_ADDRESS, {}, 8});
  ASSERT_EQ(address.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(address.output,
            (std::vector<uint8_t>{8, 0, 0, 0, uint8_t(driver().bus().port_number), 0, 1, 0}));
  // A short buffer gives an invalid-parameter status here, while the hotplug query below gives
  // buffer-too-small.
  EXPECT_EQ(driver().call(drive, {corv::IOCTL_SCSI_GET_ADDRESS, {}, 7}).status, corv::STATUS_INVALID_PARAMETER);

  Answer hotplug = driver().call(drive, {corv::IOCTL_STORAGE_GET_HOTPLUG_INFO, {}, 8});
  ASSERT_EQ(hotplug.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(hotplug.output, (std::vector<uint8_t>{8, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(driver().call(drive, {corv::IOCTL_STORAGE_GET_HOTPLUG_INFO, {}, 7}).status,
            corv::STATUS_BUFFER_TOO_SMALL);
}

std::vector<uint8_t> property_query(uint32_t property, uint32_t type) {
  // The query input is eight bytes: the property id followed by the query type.
  std::vector<uint8_t> q = u32_bytes(property);
  const auto t = u32_bytes(type);
  q.insert(q.end(), t.begin(), t.end());
  return q;
}

TEST_F(ControlTest, StoragePropertyQueries) {
  auto& drive = *driver().drive_in_slot(0)->self;
  struct Case {
    const char* name;
    uint32_t property, type, output;
    uint64_t information;
    uint32_t size;  // the descriptor's size field, when there is an answer
  };
  const Case cases[] = {
      {"device, header only", 0, 0, 8, 8, 40},   {"device, whole", 0, 0, 64, 40, 40},
      {"adapter, header only", 1, 0, 8, 8, 32},  {"adapter, whole", 1, 0, 32, 32, 32},
      {"device id", 2, 0, 64, 8, 16},            {"other property", 3, 0, 64, 0, 0},
      {"existence query", 0, 1, 64, 0, 0},       {"output below a header", 0, 0, 7, 0, 0},
  };
  // A buffer of only 8 bytes gets just the version and size header, whose size field still gives
  // the full descriptor length. An unknown property, query type 1 and an output under 8 bytes all
  // succeed with nothing returned.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = driver().call(drive, {corv::IOCTL_STORAGE_QUERY_PROPERTY, property_query(c.property, c.type), c.output});
    ASSERT_EQ(a.status, corv::STATUS_SUCCESS);
    ASSERT_EQ(a.information, c.information);
    if (c.information == 0) continue;
    EXPECT_EQ(load_le32(a.output.data()), 1u) << "version";
    EXPECT_EQ(load_le32(a.output.data() + 4), c.size);
  }

  Answer device = driver().call(drive, {corv::IOCTL_STORAGE_QUERY_PROPERTY, property_query(0, 0), 40});
  EXPECT_EQ(device.output[8], 5) << "device type";
  EXPECT_EQ(device.output[10], 1) << "removable media";
  Answer adapter = driver().call(drive, {corv::IOCTL_STORAGE_QUERY_PROPERTY, property_query(1, 0), 32});
  EXPECT_EQ(load_le32(adapter.output.data() + 8), 0x10000u);
  EXPECT_EQ(load_le32(adapter.output.data() + 12), 16u);
  EXPECT_EQ(load_le32(adapter.output.data() + 16), 1u);
  EXPECT_EQ(adapter.output[20], 1) << "uses PIO";
  EXPECT_EQ(load_le16(adapter.output.data() + 26), 1u) << "bus major version";

  // Seven bytes of input are one short of a property id and a query type, so the request is
  // refused.
  EXPECT_EQ(driver().call(drive, {corv::IOCTL_STORAGE_QUERY_PROPERTY, {0, 0, 0, 0, 0, 0, 0}, 64}).status,
            corv::STATUS_INVALID_PARAMETER);
}

TEST_F(ControlTest, CodesEachDeviceRefuses) {
  auto& drive = *driver().drive_in_slot(0)->self;
  // A drive refuses the bus-level codes, the drive list and an unknown code.
  for (uint32_t code : {corv::IOCTL_SCSI_GET_INQUIRY_DATA, corv::IOCTL_SCSI_RESCAN_BUS,
                        corv::IOCTL_SCSI_GET_DUMP_POINTERS, corv::IOCTL_SCSI_FREE_DUMP_POINTERS,
                        corv::IOCTL_SCSI_MINIPORT, corv::IOCTL_IDE_PASS_THROUGH, corv::IOCTL_VDRIVE_LIST, 0x12345678u}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(driver().call(drive, {code, {}, 256}).status, corv::STATUS_INVALID_DEVICE_REQUEST);
  }
  // The bus in turn refuses the drive-level codes, even with an 8-byte input.
  for (uint32_t code : {corv::IOCTL_SCSI_GET_ADDRESS, corv::IOCTL_STORAGE_QUERY_PROPERTY,
                        corv::IOCTL_STORAGE_GET_HOTPLUG_INFO, 0x800008A4u}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(driver().bus_call(code, std::vector<uint8_t>(8, 0), 256).status, corv::STATUS_INVALID_DEVICE_REQUEST);
  }
  // Rescan needs no output buffer and succeeds on the bus.
  EXPECT_EQ(driver().bus_call(corv::IOCTL_SCSI_RESCAN_BUS, {}, 0).status, corv::STATUS_SUCCESS);

  // The last argument builds the request as an internal device control, which the bus answers with
  // not-implemented.
  auto internal = corv::platform::build_device_control_request(0x1B0000, {}, 0, true);
  EXPECT_EQ(corv::platform::send_request(driver().bus_device(), *internal), corv::STATUS_NOT_IMPLEMENTED);
}

TEST_F(ControlTest, HandlesOnTheBusAndTheControlDevice) {
  // Create and close move the bus's open count from 0 to 1 and back; cleanup alone leaves it.
  EXPECT_EQ(driver().send_major(driver().bus_device(), major::kCreate), corv::STATUS_SUCCESS);
  EXPECT_EQ(driver().bus().open_count.load(), 1);
  EXPECT_EQ(driver().send_major(driver().bus_device(), major::kCleanup), corv::STATUS_SUCCESS);
  EXPECT_EQ(driver().send_major(driver().bus_device(), major::kClose), corv::STATUS_SUCCESS);
  EXPECT_EQ(driver().bus().open_count.load(), 0);

  corv::platform::DeviceRef control;
  // The control device is found by its name in the kernel's name table.
  ASSERT_EQ(driver().kernel().names().lookup_device(kControlDeviceName, &control), corv::STATUS_SUCCESS);
  EXPECT_EQ(driver().send_major(*control, major::kCreate), corv::STATUS_SUCCESS);
  Answer list = driver().call(*control, {corv::IOCTL_VDRIVE_LIST, {}, 12});
  ASSERT_EQ(list.status, corv::STATUS_SUCCESS);
  // The list sent to the control device is answered by the bus, with the same bytes as a direct
  // bus list of one drive.
  EXPECT_EQ(list.output, (std::vector<uint8_t>{0x10, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(driver().send_major(*control, major::kClose), corv::STATUS_SUCCESS);

  // The control device answers PnP and power requests with no-such-device, and system control with
  // delete-pending.
  EXPECT_EQ(driver().send_major(*control, major::kPnp, corv::platform::pnp_minor::kQueryCapabilities),
            corv::STATUS_NO_SUCH_DEVICE);
  EXPECT_EQ(driver().send_major(*control, major::kPower, corv::platform::power_minor::kQueryPower),
            corv::STATUS_NO_SUCH_DEVICE);
  EXPECT_EQ(driver().send_major(*control, major::kSystemControl), corv::STATUS_DELETE_PENDING);

  // Once the bus is removed, every handle request and control code fails.
  ASSERT_EQ(driver().remove_bus(), corv::STATUS_SUCCESS);
  // After removal the bus device refuses opens, closes and control codes alike.
  EXPECT_EQ(driver().send_major(driver().bus_device(), major::kCreate), corv::STATUS_NO_SUCH_DEVICE);
  EXPECT_EQ(driver().send_major(driver().bus_device(), major::kClose), corv::STATUS_NO_SUCH_DEVICE);
  EXPECT_EQ(driver().bus_call(corv::IOCTL_VDRIVE_LIST, {}, 12).status, corv::STATUS_NO_SUCH_DEVICE);
}

}  // namespace
}  // namespace ondrel::control_test
