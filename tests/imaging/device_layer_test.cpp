// The device layer: the status rule, the records it builds for its two
// direct transports, the drive list of acquire and release, and the command
// operations that must send nothing.
#include <scsi/sg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"
#include "tests/support/disc_fixtures.h"
#include "tray/app/device/cdc_commands.h"
#include "tray/app/device/device_layer.h"
#include "tray/app/device/sg_io_device.h"
#include "tray/app/device/virtual_drive_device.h"

namespace corv::app {
namespace {

// Ignoring bits 0x40 and 0x80, only 1 and 18 count as success. A bit above the low byte is not
// ignored, so 0x101 fails.
TEST(StatusRule, SuccessAndShortTransferWhateverTheHighBits) {
  struct Case {
    uint32_t status;
    bool ok;
  };
  // For example, 0xC1 and 0x41 both reduce to 1 and pass, 0x92 reduces to 18 and passes, and 17
  // fails.
  const Case cases[] = {{1, true}, {18, true}, {0x41, true}, {0x80 | 18, true}, {0xC1, true},
                        {0, false}, {2, false}, {0x100 | 1, false}, {17, false}};
  for (const Case& c : cases) EXPECT_EQ(cdc_status_ok(c.status), c.ok) << std::hex << c.status;
}

// The kernel's sg_io_hdr as the SG_IO ioctl reads it on a 64-bit machine.
#if defined(__x86_64__) || defined(__aarch64__)
static_assert(sizeof(sg_io_hdr_t) == 88);
// These assertions pin the layout of the platform's sg_io_hdr_t, so the fields build_sg_io_header
// sets land where the SG_IO ioctl reads them.
static_assert(offsetof(sg_io_hdr_t, interface_id) == 0);
static_assert(offsetof(sg_io_hdr_t, dxfer_direction) == 4);
static_assert(offsetof(sg_io_hdr_t, cmd_len) == 8);
static_assert(offsetof(sg_io_hdr_t, mx_sb_len) == 9);
static_assert(offsetof(sg_io_hdr_t, dxfer_len) == 12);
static_assert(offsetof(sg_io_hdr_t, dxferp) == 16);
static_assert(offsetof(sg_io_hdr_t, cmdp) == 24);
static_assert(offsetof(sg_io_hdr_t, sbp) == 32);
static_assert(offsetof(sg_io_hdr_t, timeout) == 40);
static_assert(offsetof(sg_io_hdr_t, usr_ptr) == 56);
static_assert(offsetof(sg_io_hdr_t, status) == 64);
static_assert(offsetof(sg_io_hdr_t, host_status) == 68);
static_assert(offsetof(sg_io_hdr_t, info) == 80);
#endif

TEST(SgIoRecord, DirectionLengthsBuffersAndTimeout) {
  uint8_t cdb[12] = {0xBE};
  uint8_t data[4704];
  uint8_t sense[18];
  struct Case {
    const char* name;
    bool data_in;
    uint8_t* buffer;
    uint32_t length;
    int direction;
  };
  // The last case shows that a nonzero length without a buffer transfers nothing: the direction is
  // SG_DXFER_NONE and the length is 0.
  const Case cases[] = {
      {"read", true, data, sizeof data, SG_DXFER_FROM_DEV},
      {"write", false, data, 512, SG_DXFER_TO_DEV},
      {"no data", true, nullptr, 0, SG_DXFER_NONE},
      {"length without buffer", true, nullptr, 100, SG_DXFER_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The timeout 7200 is given in seconds; the header holds it in milliseconds, 7200000.
    DirectCommand command{cdb, 12, c.data_in, c.buffer, c.length, sense, 18, 7200};
    const sg_io_hdr_t h = build_sg_io_header(command);
    EXPECT_EQ(h.interface_id, 'S');
    EXPECT_EQ(h.dxfer_direction, c.direction);
    EXPECT_EQ(h.dxfer_len, c.direction == SG_DXFER_NONE ? 0u : c.length);
    EXPECT_EQ(h.dxferp, c.direction == SG_DXFER_NONE ? nullptr : static_cast<void*>(c.buffer));
    EXPECT_EQ(h.cmdp, cdb);
    EXPECT_EQ(h.cmd_len, 12);
    EXPECT_EQ(h.sbp, sense);
    EXPECT_EQ(h.mx_sb_len, 18);
    EXPECT_EQ(h.timeout, 7200u * 1000u);  // [ms]
  }
}

// This test needs real hardware. It tries the existing /dev/sr0 to /dev/sr3 in turn, keeps the
// first that opens, and skips when none opens or when the drive holds no disc.
TEST(SgIoRecord, ReadsTheCapacityOfTheMachinesOwnDrive) {
  std::unique_ptr<SgIoDevice> device;
  std::string tried;
  for (int n = 0; n < 4 && !device; ++n) {
    const std::string path = "/dev/sr" + std::to_string(n);
    if (::access(path.c_str(), F_OK) != 0) continue;
    tried += path + " ";
    device = SgIoDevice::open(path, nullptr);
  }
  if (!device) GTEST_SKIP() << "skipped: no /dev/sr node that this user may open (" << tried << ")";
  DeviceLayer layer;
  // Discovery points at paths that do not exist, so the layer becomes ready with only the drive
  // added below.
  layer.initialise(DeviceDiscovery{"/nonexistent", "/nonexistent", ""});
  const CDC_CDROM_INFO& drive = layer.add_direct_drive(std::move(device), "sr", "sg", "sr");
  CdcCommands commands(layer, drive.handle);
  bool ready = false;
  ASSERT_TRUE(commands.test_unit_ready(&ready));
  if (!ready) GTEST_SKIP() << "skipped: the drive has no disc";
  uint32_t last = 0, block = 0;
  ASSERT_TRUE(commands.read_capacity(&last, &block));
  EXPECT_GT(last, 0u);
  EXPECT_EQ(block, 2048u);
}

TEST(VirtualDriveRecord, DirectPassThroughFrameOfA32BitCaller) {
  const uint8_t cdb[10] = {0x28, 0, 0, 0, 0, 16, 0, 0, 2, 0};
  uint8_t data[4096] = {};
  uint8_t sense[18];
  const host::RequestFrame in =
      build_direct_frame(DirectCommand{cdb, 10, true, data, sizeof data, sense, 18, 7200}, 4);
  // flags 1 follows from data_in being true; the data-out frame below decodes with data_in 0.
  EXPECT_EQ(in.control_code, IOCTL_SCSI_PASS_THROUGH_DIRECT);
  EXPECT_EQ(in.flags, 1u);
  EXPECT_EQ(in.target, 4u);
  // The input is the 44-byte pass-through record followed by 18 sense bytes: 44 + 18 = 62, and the
  // sense offset equals 44.
  ASSERT_EQ(in.input.size(), 62u);
  EXPECT_EQ(in.output_capacity, 62u);
  // The data buffer travels in the frame's direct part, not in the input record.
  EXPECT_EQ(in.direct.size(), sizeof data);
  const SCSI_PASS_THROUGH r = decode_pass_through(in.input.data(), true);
  EXPECT_EQ(r.length, 44);
  EXPECT_EQ(r.cdb_length, 10);
  EXPECT_EQ(r.data_in, 1);
  EXPECT_EQ(r.data_transfer_length, sizeof data);
  EXPECT_EQ(r.sense_info_length, 18);
  EXPECT_EQ(r.sense_info_offset, 44u);
  EXPECT_EQ(r.time_out_value, 7200u);
  EXPECT_EQ(std::memcmp(r.cdb, cdb, 10), 0);

  const uint8_t out_data[4] = {1, 2, 3, 4};
  // For data-out, direct carries a copy of the outgoing bytes, so the test checks its content as
  // well as its size.
  const host::RequestFrame out = build_direct_frame(DirectCommand{cdb, 10, false, const_cast<uint8_t*>(out_data), 4, sense, 18, 10}, 0x10000);
  EXPECT_EQ(decode_pass_through(out.input.data(), true).data_in, 0);
  EXPECT_EQ(out.direct, std::vector<uint8_t>(out_data, out_data + 4));
}

// A device that counts what it is sent and answers with chosen sense.
class CountingDevice : public DirectDevice {
 public:
  // Each pass_through counts one send and always succeeds. It writes the chosen sense key into
  // sense[2] only when the sense buffer is longer than 2 bytes.
  explicit CountingDevice(int* sent, uint8_t sense_key = 0) : sent_(sent), sense_key_(sense_key) {}
  bool pass_through(const DirectCommand& command) override {
    ++*sent_;
    if (command.sense != nullptr && command.sense_length > 2) command.sense[2] = sense_key_;
    return true;
  }

 private:
  int* sent_;
  uint8_t sense_key_;
};

TEST(CommandOperations, WhatIsRefusedBeforeAnythingIsSent) {
  int sent = 0;
  // Without initialise, each command in the first group must fail before reaching the device, so
  // sent stays 0.
  DeviceLayer layer;  // not initialised: not ready
  const CDC_CDROM_INFO& drive = layer.add_direct_drive(std::make_unique<CountingDevice>(&sent), "d", "t", "s");
  CdcCommands commands(layer, drive.handle);
  bool ready = true;
  uint32_t last = 0;
  CDC_DISC_INFO info;
  std::vector<CDC_TOC_DESC> toc;
  EXPECT_FALSE(commands.test_unit_ready(&ready));
  EXPECT_FALSE(commands.read_capacity(&last, nullptr));
  EXPECT_FALSE(commands.read_disc_information(&info));
  EXPECT_FALSE(commands.read_toc(1, &toc));
  EXPECT_EQ(sent, 0);
  // A buffer smaller than one sector reads nothing and succeeds.
  uint8_t small[2047];
  // 2047 bytes is less than one 2048-byte sector, and 2351 is less than one 2352-byte raw sector.
  // Each read covers zero sectors, succeeds and sends nothing.
  EXPECT_TRUE(commands.read_sectors(0, 1, small, sizeof small));
  uint8_t raw[2351];
  EXPECT_TRUE(commands.read_raw_sectors(0, 1, raw, sizeof raw));
  EXPECT_EQ(sent, 0);
}

TEST(CommandOperations, TestUnitReadyByItsSenseKey) {
  struct Case {
    uint8_t sense_key;
    bool success, ready;
  };
  // Sense key 0 means ready and 2 means not ready, both with success; keys 3 and 6 fail. Each case
  // sends exactly one command.
  for (const Case c : {Case{0, true, true}, Case{2, true, false}, Case{3, false, false}, Case{6, false, false}}) {
    int sent = 0;
    DeviceLayer layer;
    layer.initialise(DeviceDiscovery{"/nonexistent", "/nonexistent", ""});
    const CDC_CDROM_INFO& drive =
        layer.add_direct_drive(std::make_unique<CountingDevice>(&sent, c.sense_key), "d", "t", "s");
    CdcCommands commands(layer, drive.handle);
    // ready starts at the opposite of the expected value, so the check below proves the call wrote
    // it.
    bool ready = !c.ready;
    EXPECT_EQ(commands.test_unit_ready(&ready), c.success) << int(c.sense_key);
    if (c.success) {
      EXPECT_EQ(ready, c.ready) << int(c.sense_key);
    }
    EXPECT_EQ(sent, 1);
  }
}

// acquire() on a folder of stand-in sr nodes: regular files open (their
// INQUIRY fails, so they are "Unknown CD-ROM Driver"), one without access
// rights is listed as not accessible with the kernel's vendor and model.
TEST(DriveList, AcquireListsNodesInOrderAndTheLastReleaseEmptiesIt) {
  corv::testing::TempDir dir;
  const std::string dev = dir.file("dev"), sys = dir.file("sys");
  ASSERT_EQ(::mkdir(dev.c_str(), 0700), 0);
  // Of the four nodes only sr2 and sr10 become drives. They are listed sr2 first, so the order is
  // by number, not by text, where sr10 would sort first.
  for (const char* node : {"sr10", "sr2", "sda", "srx"}) std::ofstream(dev + "/" + node) << "x";
  // Mode 0 makes sr10 unopenable for a non-root user. Root bypasses the check, so the name and
  // accessibility checks below run only for non-root users.
  ASSERT_EQ(::chmod((dev + "/sr10").c_str(), 0), 0);
  ASSERT_TRUE(corv::testing::run_tool("mkdir", {"-p", sys + "/sr10/device"}));
  // The padding and newlines are trimmed: the expected name is "VENDORX Model Y (sr10)".
  std::ofstream(sys + "/sr10/device/vendor") << "VENDORX \n";
  std::ofstream(sys + "/sr10/device/model") << "Model Y         \n";
  const bool root = ::geteuid() == 0;

  DeviceLayer layer;
  layer.initialise(DeviceDiscovery{dev, sys, ""});
  ASSERT_EQ(layer.drive_list().size(), 2u);
  // initialise alone lists the drives, and one release then empties the list.
  layer.release();  // program start
  EXPECT_TRUE(layer.drive_list().empty());

  layer.acquire();
  // Two acquires against one release keep the drives, and the second release below empties the
  // list.
  layer.acquire();
  layer.release();
  const std::vector<CDC_CDROM_INFO> drives = layer.drive_list();
  ASSERT_EQ(drives.size(), 2u) << "two acquires and one release keep the drives";
  EXPECT_EQ(drives[0].name_text(), "Unknown CD-ROM Driver (sr2)");
  EXPECT_EQ(drives[0].source, dev + "/sr2");
  EXPECT_TRUE(drives[0].accessible);
  EXPECT_EQ(drives[0].transport, "sg");
  EXPECT_EQ(drives[1].source, dev + "/sr10");
  if (!root) {
    EXPECT_EQ(drives[1].name_text(), "VENDORX Model Y (sr10)");
    EXPECT_FALSE(drives[1].accessible);
  }
  const CDC_HANDLE1* handle = drives[0].handle;
  layer.release();
  EXPECT_TRUE(layer.drive_list().empty());
  CDC_SCSI_REQUEST request;
  // A handle taken before the last release must no longer execute.
  EXPECT_FALSE(layer.execute(handle, request)) << "a released drive's handle is closed";
}

TEST(DriveList, DirectExecutionCopiesSenseAndSetsTheStatus) {
  int sent = 0;
  DeviceLayer layer;
  // The device answers with sense key 5; execute must copy it into the caller's sense buffer and
  // set status to 1.
  const CDC_CDROM_INFO& drive = layer.add_direct_drive(std::make_unique<CountingDevice>(&sent, 5), "d", "t", "s");
  uint8_t sense[18] = {};
  CDC_SCSI_REQUEST request;
  request.sense = sense;
  request.sense_length = 18;
  request.cdb_length = 6;
  ASSERT_TRUE(layer.execute(drive.handle, request));
  EXPECT_EQ(request.status, 1u);
  EXPECT_EQ(sense[2], 5);
  // Kind 7 matches no transport the layer knows, and kAspi is refused as well, so both executes
  // fail.
  CDC_HANDLE1 unknown{CdcKind(7), 0};
  EXPECT_FALSE(layer.execute(&unknown, request));
  CDC_HANDLE1 aspi{CdcKind::kAspi, 0};
  EXPECT_FALSE(layer.execute(&aspi, request)) << "no ASPI on this platform";
}

}  // namespace
}  // namespace corv::app
