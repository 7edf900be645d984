// Plug and Play state changes and power handling of the bus and its drives.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "driver/platform/io/device_control.h"
#include "tests/driver_bus/bus_harness.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::testing {
namespace {

using corv::platform::PowerType;
using corv::testing::TempDir;
namespace pnp_minor = corv::platform::pnp_minor;
namespace power_minor = corv::platform::power_minor;
namespace device_power = corv::platform::device_power;
namespace system_power = corv::platform::system_power;

// Each test gets a new harness on its own temporary state directory, with the bus added and the
// present drive with id 1 found. A failed ASSERT in SetUp stops the test before its body runs.
class PnpPower : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<BusHarness>(state_.path());
    ASSERT_EQ(h_->add_bus(), corv::STATUS_SUCCESS);
    drive_ = find_present_drive(h_->bus(), 1);
    ASSERT_TRUE(drive_);
  }

  // Polls done every millisecond, up to 10000 times (about 10 s), then returns one last
  // evaluation. A condition that turns true after the final sleep still counts; false means it
  // timed out.
  template <class Predicate>
  static bool eventually(Predicate done) {
    for (int i = 0; i < 10000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  }

  TempDir state_;
  std::unique_ptr<BusHarness> h_;
  DriveRef drive_;
};

// The stop and remove queries move both kinds of device into a pending state
// and their cancels back to where they were.
TEST_F(PnpPower, QueriesAndCancelsOfStopAndRemove) {
  // Pairs a minor code with the state that both the bus and the drive must be in after it.
  struct Step {
    uint8_t minor;
    PnpState after;
  };
  // Each cancel can return to started only because the query before it moved the device to
  // pending. The last pair queries stop again so that the real stop starts from stop-pending.
  const Step steps[] = {{pnp_minor::kQueryStopDevice, PnpState::kStopPending},
                        {pnp_minor::kCancelStopDevice, PnpState::kStarted},
                        {pnp_minor::kQueryRemoveDevice, PnpState::kRemovePending},
                        {pnp_minor::kCancelRemoveDevice, PnpState::kStarted},
                        {pnp_minor::kQueryStopDevice, PnpState::kStopPending},
                        {pnp_minor::kStopDevice, PnpState::kStopped}};
  // The bus gets each minor before the drive. The minor number is streamed into every check so a
  // failure names its step.
  for (const Step& step : steps) {
    EXPECT_EQ(send_pnp(*h_->bus_device(), step.minor)->io_status.status, corv::STATUS_SUCCESS) << int(step.minor);
    EXPECT_EQ(h_->bus().pnp_state.load(), step.after) << int(step.minor);
    EXPECT_EQ(send_pnp(*drive_->self, step.minor)->io_status.status, corv::STATUS_SUCCESS) << int(step.minor);
    EXPECT_EQ(drive_->pnp_state.load(), step.after) << int(step.minor);
  }
}

// A remove sent to a drive that is still present leaves its device object alive. The bus still
// returns the same DriveRef for id 1.
TEST_F(PnpPower, RemoveOfAPresentDriveOnlyStopsIt) {
  EXPECT_EQ(send_pnp(*drive_->self, pnp_minor::kRemoveDevice)->io_status.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(drive_->pnp_state.load(), PnpState::kNotStarted);
  EXPECT_FALSE(drive_->self->deleted());
  EXPECT_EQ(find_present_drive(h_->bus(), 1), drive_);
}

// Queries the drive forwards to the bus's stack: "not supported" answers stay
// as they are for some and become "unsuccessful" for the others.
TEST_F(PnpPower, ForwardedDriveQueries) {
  // Bus information and eject come back as unsuccessful, device state succeeds, and resources
  // keeps its "not supported".
  EXPECT_EQ(send_pnp(*drive_->self, pnp_minor::kQueryBusInformation)->io_status.status, corv::STATUS_UNSUCCESSFUL);
  EXPECT_EQ(send_pnp(*drive_->self, pnp_minor::kEject)->io_status.status, corv::STATUS_UNSUCCESSFUL);
  EXPECT_EQ(send_pnp(*drive_->self, pnp_minor::kQueryPnpDeviceState)->io_status.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(send_pnp(*drive_->self, pnp_minor::kQueryResources)->io_status.status, corv::STATUS_NOT_SUPPORTED);

  // A target-device relation query must answer with exactly one entry, the drive's own device.
  auto relations = corv::platform::build_pnp_request(pnp_minor::kQueryDeviceRelations);
  relations->relation_type = corv::platform::RelationType::kTargetDevice;
  corv::platform::send_request(*drive_->self, *relations);
  ASSERT_EQ(relations->relations.size(), 1u);
  EXPECT_EQ(relations->relations[0].get(), drive_->self);
}

// A system S3 request also moves the bus to D3, both internally and in its reported power, and
// sets held. Waking to working brings it back to D0 and clears held.
TEST_F(PnpPower, SystemSleepTakesTheBusToD3AndWakeBackToD0) {
  BusContext& bus = h_->bus();
  auto sleep = send_power(*h_->bus_device(), power_minor::kSetPower, PowerType::kSystem, system_power::kSleeping3);
  EXPECT_EQ(sleep->io_status.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(bus.system_power.load(), system_power::kSleeping3);
  EXPECT_EQ(bus.device_power.load(), device_power::kD3);
  EXPECT_EQ(h_->bus_device()->reported_device_power(), device_power::kD3);
  EXPECT_TRUE(bus.held.load());

  auto wake = send_power(*h_->bus_device(), power_minor::kSetPower, PowerType::kSystem, system_power::kWorking);
  EXPECT_EQ(wake->io_status.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(bus.system_power.load(), system_power::kWorking);
  EXPECT_EQ(bus.device_power.load(), device_power::kD0);
  EXPECT_FALSE(bus.held.load());
}

// From a raised level the steps that need passive level run on the worker.
TEST_F(PnpPower, DevicePowerFromARaisedLevelGoesThroughTheWorker) {
  BusContext& bus = h_->bus();
  // The checks right after each call expect the transition to be complete by the time send_power
  // returns, even when it is sent from dispatch level.
  auto down = send_power(*h_->bus_device(), power_minor::kSetPower, PowerType::kDevice, device_power::kD3,
                         corv::platform::Irql::kDispatch);
  EXPECT_EQ(down->io_status.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(bus.device_power.load(), device_power::kD3);
  auto up = send_power(*h_->bus_device(), power_minor::kSetPower, PowerType::kDevice, device_power::kD0,
                       corv::platform::Irql::kDispatch);
  EXPECT_EQ(up->io_status.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(bus.device_power.load(), device_power::kD0);
  EXPECT_FALSE(bus.held.load());
}

TEST_F(PnpPower, DrivesPowerTheBusDownTogetherAndUpAlone) {
  BusContext& bus = h_->bus();
  DriveRef second;
  // The second drive gets a freshly allocated id, and settle() is called before any power request
  // reaches it.
  ASSERT_EQ(create_drive(bus, allocate_drive_id(h_->globals()), &second), corv::STATUS_SUCCESS);
  h_->settle();
  // Only one of the two drives leaves D0, so the bus must stay in D0.
  EXPECT_EQ(send_power(*drive_->self, power_minor::kSetPower, PowerType::kDevice, device_power::kD2)
                ->io_status.status,
            corv::STATUS_SUCCESS);
  EXPECT_EQ(bus.device_power.load(), device_power::kD0);  // the second drive is still in D0
  // With the drives in D2 and D3, the most powered is D2, so the bus must end in D2. It does not
  // end in D3.
  EXPECT_EQ(send_power(*second->self, power_minor::kSetPower, PowerType::kDevice, device_power::kD3)
                ->io_status.status,
            corv::STATUS_SUCCESS);
  // The bus follows to the most powered state of its drives, without being waited for.
  EXPECT_TRUE(eventually([&] { return bus.device_power.load() == device_power::kD2; }));

  // Powering one drive up is enough to bring the bus back to D0.
  auto up = send_power(*second->self, power_minor::kSetPower, PowerType::kDevice, device_power::kD0);
  EXPECT_EQ(up->io_status.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(bus.device_power.load(), device_power::kD0);  // completed only once the bus was up
  EXPECT_EQ(second->device_power.load(), device_power::kD0);
  EXPECT_EQ(second->self->reported_device_power(), device_power::kD0);
}

}  // namespace
}  // namespace ondrel::testing
