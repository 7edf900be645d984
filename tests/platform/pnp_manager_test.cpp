/*
 * Tests of the Plug and Play manager with the fake bus: enumerating the bus's children and the
 * CD-ROM devices and drive letters that follow, removing a child reported missing, orderly and
 * refused removal of the whole bus, surprise removal, and a child no function driver takes. Each
 * test starts the bus as a root device and waits for the manager to go idle before checking. The
 * fake bus's event log shows which requests each device got and in what order.
 */
#include "driver/platform/pnp/pnp_manager.h"

#include <gtest/gtest.h>

#include "driver/platform/cdrom/cdrom_class.h"
#include "driver/platform/mount/mount_manager.h"
#include "tests/platform/fake_bus.h"
#include "tests/platform/temp_folder.h"

namespace corv::platform {
namespace {

using Events = std::vector<std::string>;

class PnpWithFakeBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    ASSERT_EQ(Kernel::create(KernelConfig{folder_.path()}, &kernel_), STATUS_SUCCESS);
    bus_ = std::make_unique<fakes::FakeBus>(*kernel_);
  }
  // The fake bus is built on the kernel, so it is released first.
  void TearDown() override {
    bus_.reset();
    kernel_.reset();
  }
  void start_bus() {
    // physical_ receives the root physical device the bus sits on; children_of is asked about it.
    ASSERT_EQ(kernel_->pnp().add_root_device(bus_->driver(), "fakebus", &physical_), STATUS_SUCCESS);
    // Lets the queued Plug and Play work, such as starting children, finish before the checks.
    kernel_->pnp().wait_until_idle();
  }
  // The name of the CD-ROM device on top of a child, or "" when there is none.
  static std::string cdrom_above(Device& child) {
    // The device attached above a child is the CD-ROM class device, when one was added.
    DeviceRef above = child.attached_above();
    return above ? above->name() : std::string();
  }
  std::string letter_target(char letter) {
    DeviceRef device = kernel_->mount_manager().device_for_letter(letter);
    return device ? device->name() : std::string();
  }

  testing::TempFolder folder_;
  std::unique_ptr<Kernel> kernel_;
  std::unique_ptr<fakes::FakeBus> bus_;
  DeviceRef physical_;
};

TEST_F(PnpWithFakeBus, StartFindsTheChildrenAndTheirCdromDevicesGetLettersFromD) {
  start_bus();
  // initial_children is 2, and both children start after the bus.
  EXPECT_EQ(bus_->take_events(), (Events{"bus start", "child0 start", "child1 start"}));
  std::vector<DeviceNodeInfo> children = kernel_->pnp().children_of(*physical_);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0].device_id, "FAKE\\CdRom");
  EXPECT_EQ(children[0].instance_id, "child0");
  EXPECT_EQ(children[0].hardware_ids, (std::vector<std::string>{"FAKE\\CdRom&Ven_Test", "GenCdRom"}));
  EXPECT_EQ(children[0].compatible_ids, std::vector<std::string>{"FAKE\\RAW"});
  EXPECT_EQ(children[1].description, "Fake drive child1");
  EXPECT_EQ(children[1].location, "Slot of child1");
  EXPECT_TRUE(children[1].capabilities.surprise_removal_ok);
  EXPECT_TRUE(children[0].started && children[0].has_function_driver);
  EXPECT_EQ(children[0].physical->reported_device_power(), device_power::kD0);

  // CD-ROM numbers follow the children's order, and letters start at D.
  EXPECT_EQ(cdrom_above(*children[0].physical), "\\Device\\CdRom0");
  EXPECT_EQ(cdrom_above(*children[1].physical), "\\Device\\CdRom1");
  EXPECT_EQ(kernel_->configuration().cdrom_count.load(), 2u);
  EXPECT_EQ(letter_target('D'), "\\Device\\CdRom0");
  EXPECT_EQ(letter_target('E'), "\\Device\\CdRom1");
  EXPECT_EQ(letter_target('F'), "");
}

TEST_F(PnpWithFakeBus, AChildReportedMissingIsRemovedAndItsNumberAndLetterComeBack) {
  start_bus();
  bus_->take_events();
  Device* child1 = kernel_->pnp().children_of(*physical_)[1].physical.get();
  // kept holds its own reference, so the device can still be asked whether it was deleted.
  DeviceRef kept = child1->ref();
  bus_->mark_missing(child1);
  kernel_->pnp().wait_until_idle();
  // A child that disappears from the bus relations gets surprise removal, then remove.
  EXPECT_EQ(bus_->take_events(), (Events{"child1 surprise", "child1 remove"}));
  EXPECT_TRUE(kept->deleted());
  EXPECT_EQ(kernel_->pnp().children_of(*physical_).size(), 1u);
  EXPECT_FALSE(kernel_->names().exists("\\Device\\CdRom1"));
  EXPECT_EQ(letter_target('E'), "");
  EXPECT_EQ(kernel_->configuration().cdrom_count.load(), 1u);

  // A new drive takes the free CD-ROM number, and the letter kept for it.
  Device* child2 = bus_->add_child();
  kernel_->pnp().wait_until_idle();
  // Only the new child starts; the first child and the bus get no requests.
  EXPECT_EQ(bus_->take_events(), (Events{"child2 start"}));
  EXPECT_EQ(cdrom_above(*child2), "\\Device\\CdRom1");
  EXPECT_EQ(letter_target('E'), "\\Device\\CdRom1");
}

TEST_F(PnpWithFakeBus, RemovingTheBusQueriesEverythingThenRemovesChildrenFirst) {
  start_bus();
  bus_->take_events();
  ASSERT_EQ(kernel_->pnp().remove_root_device(*physical_), STATUS_SUCCESS);
  // Every device is asked query-remove, children first and the bus last, before any remove, and
  // removes follow the same order.
  EXPECT_EQ(bus_->take_events(), (Events{"child0 query-remove", "child1 query-remove", "bus query-remove",
                                         "child0 remove", "child1 remove", "bus remove"}));
  // Only the mount manager's device is left.
  std::vector<DeviceRef> devices = kernel_->devices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]->name(), kMountPointManagerName);
  // With both CD-ROM devices removed, the count and the mount points are empty.
  EXPECT_EQ(kernel_->configuration().cdrom_count.load(), 0u);
  EXPECT_TRUE(kernel_->mount_manager().mount_points().empty());
}

TEST_F(PnpWithFakeBus, ARefusedQueryRemoveIsCancelledAndNothingIsRemoved) {
  start_bus();
  bus_->take_events();
  bus_->refuse_query_remove = true;
  // One refusal fails the whole removal, and every device that was queried gets cancel-remove in
  // the same order.
  EXPECT_EQ(kernel_->pnp().remove_root_device(*physical_), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(bus_->take_events(), (Events{"child0 query-remove", "child1 query-remove", "bus query-remove",
                                         "child0 cancel-remove", "child1 cancel-remove", "bus cancel-remove"}));
  EXPECT_EQ(kernel_->pnp().children_of(*physical_).size(), 2u);
  EXPECT_FALSE(bus_->bus()->deleted());
}

TEST_F(PnpWithFakeBus, SurpriseRemovalReachesTheWholeTreeBeforeAnyRemove) {
  start_bus();
  bus_->take_events();
  kernel_->pnp().surprise_remove_root_device(*physical_);
  // Surprise removal reaches the whole tree, children first, before any device is removed.
  EXPECT_EQ(bus_->take_events(), (Events{"child0 surprise", "child1 surprise", "bus surprise", "child0 remove",
                                         "child1 remove", "bus remove"}));
  EXPECT_EQ(kernel_->devices().size(), 1u) << "the children deleted themselves once reported missing";
}

TEST_F(PnpWithFakeBus, AChildNoFunctionDriverWantsIsNotStarted) {
  // No children at start; the child added later has a hardware id no function driver claims, so it
  // is enumerated but neither started nor given a CD-ROM device.
  bus_->initial_children = 0;
  start_bus();
  bus_->child_hardware_ids = {"FAKE\\Other"};
  Device* child = bus_->add_child();
  kernel_->pnp().wait_until_idle();
  EXPECT_EQ(bus_->take_events(), (Events{"bus start"}));
  std::vector<DeviceNodeInfo> children = kernel_->pnp().children_of(*physical_);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_FALSE(children[0].started);
  EXPECT_EQ(cdrom_above(*child), "");
}

}  // namespace
}  // namespace corv::platform
