/*
 * Tests of the emulated mount manager, through its device control requests and its direct calls.
 * They cover letter assignment from D with kept letters that survive a kernel restart, the byte
 * layout of query answers, creating and deleting mount points, and rejection of malformed input.
 * The fixture keeps one temporary folder for the whole test while boot replaces the kernel on it,
 * so what the manager stores there survives as across a restart. send finds the manager device by
 * name, sends one request and hands back its status, copied output and information.
 */
#include "driver/platform/mount/mount_manager.h"

#include <gtest/gtest.h>

#include "driver/platform/io/device_control.h"
#include "driver/platform/kernel.h"
#include "shared/records/endian.h"
#include "tests/platform/temp_folder.h"

namespace corv::platform {
namespace {

class MountManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    boot();
  }
  // The old kernel is released before the new one is created over the same folder, and driver_ is
  // pointed at the new one; tests create their volumes again after each boot.
  void boot() {
    kernel_.reset();
    ASSERT_EQ(Kernel::create(KernelConfig{folder_.path()}, &kernel_), STATUS_SUCCESS);
    driver_.kernel = kernel_.get();
  }
  // A CD-ROM type device under driver_; nullptr, with a failed expectation, when creation fails.
  Device* volume(const std::string& name) {
    Device* device = nullptr;
    EXPECT_EQ(create_device(driver_, DeviceSpec{name, device_type::kCdRom, 0}, nullptr, &device), STATUS_SUCCESS);
    return device;
  }
  // Sends a mount manager request; returns its status and the output copied back.
  NTSTATUS send(uint32_t code, const std::vector<uint8_t>& input, uint32_t output_length,
                std::vector<uint8_t>* output = nullptr, uint64_t* information = nullptr) {
    DeviceRef manager;
    EXPECT_EQ(kernel_->names().lookup_device(kMountPointManagerName, &manager), STATUS_SUCCESS);
    // output_length is the buffer size offered; copied_output is what the manager copied back,
    // which can be shorter.
    auto request = build_device_control_request(code, input, output_length);
    NTSTATUS status = send_request(*manager, *request);
    if (output != nullptr) {
      std::span<const uint8_t> copied = copied_output(*request);
      output->assign(copied.begin(), copied.end());
    }
    if (information != nullptr) *information = request->io_status.information;
    return status;
  }
  // Lists the mount points of one device name; when a failure status is expected it returns an
  // empty list without parsing.
  std::vector<MountPoint> query_device(const std::string& device, NTSTATUS expected = STATUS_SUCCESS) {
    std::vector<uint8_t> out;
    // Empty link and unique id, so only the device name selects.
    EXPECT_EQ(send(IOCTL_MOUNTMGR_QUERY_POINTS, build_mount_point_input({"", {}, device}), 2048, &out), expected);
    std::vector<MountPoint> points;
    if (expected == STATUS_SUCCESS) {
      EXPECT_TRUE(parse_mount_points(out, &points));
    }
    return points;
  }

  testing::TempFolder folder_;
  std::unique_ptr<Kernel> kernel_;
  DriverObject driver_;
};

TEST_F(MountManagerTest, ArrivingVolumesGetTheLowestFreeLetterFromDAndKeepItAcrossRestarts) {
  volume("\\Device\\CdRom0");
  volume("\\Device\\CdRom1");
  volume("\\Device\\CdRom2");
  // D is taken by someone else's link; F is kept for a volume not here now.
  ASSERT_EQ(kernel_->names().create_symbolic_link("\\DosDevices\\D:", "\\Device\\Elsewhere"), STATUS_SUCCESS);
  // D is held by an unrelated link and F is recorded for CdRom2 before CdRom2 leaves, so the
  // lowest free letters for CdRom0 and CdRom1 are E and G.
  ASSERT_EQ(send(IOCTL_MOUNTMGR_CREATE_POINT, build_create_point_input("\\DosDevices\\F:", "\\Device\\CdRom2"), 0),
            STATUS_SUCCESS);
  // The live volume goes, but F stays kept for it.
  kernel_->mount_manager().volume_removed("\\Device\\CdRom2");

  MountManager& manager = kernel_->mount_manager();
  manager.volume_arrived("\\Device\\CdRom0");
  manager.volume_arrived("\\Device\\CdRom1");
  EXPECT_EQ(manager.device_for_letter('E')->name(), "\\Device\\CdRom0");
  EXPECT_EQ(manager.device_for_letter('G')->name(), "\\Device\\CdRom1") << "F is kept for CdRom2";
  // CdRom2 comes back and gets its kept F.
  manager.volume_arrived("\\Device\\CdRom2");
  EXPECT_EQ(manager.device_for_letter('F')->name(), "\\Device\\CdRom2");

  // After a restart the volumes get the letters kept for them, whatever order
  // they arrive in.
  boot();
  volume("\\Device\\CdRom0");
  volume("\\Device\\CdRom1");
  // Arrival order is reversed on purpose: letters follow the kept record, not the order.
  kernel_->mount_manager().volume_arrived("\\Device\\CdRom1");
  kernel_->mount_manager().volume_arrived("\\Device\\CdRom0");
  EXPECT_EQ(kernel_->mount_manager().device_for_letter('G')->name(), "\\Device\\CdRom1");
  EXPECT_EQ(kernel_->mount_manager().device_for_letter('E')->name(), "\\Device\\CdRom0");
  // The unrelated link is not recreated after boot, yet D stays unused because both volumes take
  // their kept letters.
  EXPECT_EQ(kernel_->mount_manager().device_for_letter('D'), nullptr);
}

TEST_F(MountManagerTest, QueryAnswersTheMountPointsLayout) {
  volume("\\Device\\CdRom0");
  kernel_->mount_manager().volume_arrived("\\Device\\CdRom0");
  std::vector<uint8_t> out;
  uint64_t information = 0;
  ASSERT_EQ(send(IOCTL_MOUNTMGR_QUERY_POINTS, build_mount_point_input({"", {}, "\\Device\\CdRom0"}), 2048, &out,
                 &information),
            STATUS_SUCCESS);
  // Header, one 24-byte entry, then "\DosDevices\D:" (28 bytes), the unique id
  // and the device name (28 bytes each).
  ASSERT_EQ(information, 8u + 24 + 28 + 28 + 28);
  // The whole answer fits: 8 + 24 + 28 + 28 + 28 = 116 bytes, and the header's first field repeats
  // that size.
  ASSERT_EQ(out.size(), information);
  EXPECT_EQ(load_le32(out.data()), information);
  EXPECT_EQ(load_le32(out.data() + 4), 1u);
  // The link starts at byte 32, right after the 8-byte header and one 24-byte entry; 28 bytes are
  // the 14 UTF-16 units of "\DosDevices\D:".
  EXPECT_EQ(load_le32(out.data() + 8), 32u);   // link offset
  EXPECT_EQ(load_le16(out.data() + 12), 28u);  // link length
  // "\DosDevices\" is 12 units (24 bytes), so the letter sits at byte 32 + 24 and the colon at 32
  // + 26.
  EXPECT_EQ(out[32 + 24], 'D');
  EXPECT_EQ(out[32 + 26], ':');

  // Too small for the answer: the header tells the size needed.
  ASSERT_EQ(send(IOCTL_MOUNTMGR_QUERY_POINTS, build_mount_point_input({"", {}, "\\Device\\CdRom0"}), 20, &out,
                 &information),
            STATUS_BUFFER_OVERFLOW);
  // Only the 8-byte header comes back, and its first field is the 116 bytes needed.
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(load_le32(out.data()), 116u);

  // An unknown device name.
  EXPECT_TRUE(query_device("\\Device\\CdRom9", STATUS_OBJECT_NAME_NOT_FOUND).empty());
  // A link that is no mount point.
  EXPECT_EQ(send(IOCTL_MOUNTMGR_QUERY_POINTS, build_mount_point_input({"\\DosDevices\\Q:", {}, ""}), 512),
            STATUS_OBJECT_NAME_NOT_FOUND);
  // All empty: every mount point.
  ASSERT_EQ(send(IOCTL_MOUNTMGR_QUERY_POINTS, build_mount_point_input({}), 512, &out), STATUS_SUCCESS);
  // Only CdRom0's D exists, so the full list has one entry.
  EXPECT_EQ(load_le32(out.data() + 4), 1u);
}

TEST_F(MountManagerTest, CreateAndDeleteChangeLinksAndKeptLetters) {
  volume("\\Device\\CdRom0");
  kernel_->mount_manager().volume_arrived("\\Device\\CdRom0");  // D:
  // Moving the letter from D to F, as a letter change does.
  std::vector<uint8_t> out;
  // Deleting by link answers with the removed points in the query layout.
  ASSERT_EQ(send(IOCTL_MOUNTMGR_DELETE_POINTS, build_mount_point_input({"\\DosDevices\\D:", {}, ""}), 512, &out),
            STATUS_SUCCESS);
  std::vector<MountPoint> deleted;
  ASSERT_TRUE(parse_mount_points(out, &deleted));
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].device_name, "\\Device\\CdRom0");
  EXPECT_FALSE(kernel_->names().exists("\\??\\D:"));
  // CdRom0 is left with no mount point.
  EXPECT_TRUE(query_device("\\Device\\CdRom0").empty());
  ASSERT_EQ(send(IOCTL_MOUNTMGR_CREATE_POINT, build_create_point_input("\\DosDevices\\F:", "\\Device\\CdRom0"), 0),
            STATUS_SUCCESS);
  EXPECT_EQ(query_device("\\Device\\CdRom0").at(0).symbolic_link, "\\DosDevices\\F:");

  // The same link a second time collides.
  EXPECT_EQ(send(IOCTL_MOUNTMGR_CREATE_POINT, build_create_point_input("\\DosDevices\\F:", "\\Device\\CdRom0"), 0),
            STATUS_OBJECT_NAME_COLLISION);
  // "F:x" is not a bare drive letter link.
  EXPECT_EQ(send(IOCTL_MOUNTMGR_CREATE_POINT, build_create_point_input("\\DosDevices\\F:x", "\\Device\\CdRom0"), 0),
            STATUS_INVALID_PARAMETER);
  // No such device.
  EXPECT_EQ(send(IOCTL_MOUNTMGR_CREATE_POINT, build_create_point_input("\\DosDevices\\G:", "\\Device\\CdRom5"), 0),
            STATUS_OBJECT_NAME_NOT_FOUND);

  // The kept letter followed: after a restart CdRom0 comes back as F.
  boot();
  volume("\\Device\\CdRom0");
  kernel_->mount_manager().volume_arrived("\\Device\\CdRom0");
  EXPECT_EQ(kernel_->mount_manager().device_for_letter('F')->name(), "\\Device\\CdRom0");
  // D is no longer kept for CdRom0.
  EXPECT_EQ(kernel_->mount_manager().device_for_letter('D'), nullptr);
}

TEST_F(MountManagerTest, MalformedInputsAreInvalidParameters) {
  // A valid query input that the cases below corrupt one field at a time; its link offset is a
  // 32-bit field at byte 0 and its length a 16-bit field at byte 4.
  std::vector<uint8_t> lying = build_mount_point_input({"\\DosDevices\\D:", {}, ""});
  std::vector<uint8_t> past_end = lying;
  store_le16(past_end.data() + 4, 200);  // link longer than the input
  std::vector<uint8_t> odd = lying;
  store_le16(odd.data() + 4, 27);  // half a UTF-16 unit
  std::vector<uint8_t> huge_offset = lying;
  // 0xFFFFFFF0 plus the 28-byte length wraps past 32 bits to 0x0C, so a wrapping bounds check
  // would miss it.
  store_le32(huge_offset.data(), 0xFFFFFFF0u);
  std::vector<uint8_t> create = build_create_point_input("\\DosDevices\\D:", "\\Device\\CdRom0");
  std::vector<uint8_t> create_past_end = create;
  // Corrupts the 16-bit length field at byte 6 of the create input.
  store_le16(create_past_end.data() + 6, 400);
  struct Case {
    const char* what;
    uint32_t code;
    std::vector<uint8_t> input;
    uint32_t output;
  } cases[] = {
      {"short input", IOCTL_MOUNTMGR_QUERY_POINTS, std::vector<uint8_t>(23, 0), 512},
      {"name past the end", IOCTL_MOUNTMGR_QUERY_POINTS, past_end, 512},
      {"odd name length", IOCTL_MOUNTMGR_DELETE_POINTS, odd, 512},
      {"offset past the end", IOCTL_MOUNTMGR_DELETE_POINTS, huge_offset, 512},
      {"output below the header", IOCTL_MOUNTMGR_QUERY_POINTS, lying, 7},
      {"short create", IOCTL_MOUNTMGR_CREATE_POINT, std::vector<uint8_t>(7, 0), 0},
      {"create name past the end", IOCTL_MOUNTMGR_CREATE_POINT, create_past_end, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(send(c.code, c.input, c.output), STATUS_INVALID_PARAMETER) << c.what;
  // A control code the manager does not handle gives STATUS_INVALID_DEVICE_REQUEST, not
  // STATUS_INVALID_PARAMETER.
  EXPECT_EQ(send(0x6D0030, {}, 0), STATUS_INVALID_DEVICE_REQUEST);
}

}  // namespace
}  // namespace corv::platform
