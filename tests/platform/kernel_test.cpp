/*
 * Tests of the emulated kernel: loading a driver gives it its name, registry path and service key;
 * a kernel built with an offered driver model version reports which versions are available; and a
 * device power request is completed later from another thread and reported through the caller's
 * callback. Each test builds its own kernel over a temporary folder.
 */
#include "driver/platform/kernel.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "driver/platform/io/power.h"
#include "shared/hive/registry.h"
#include "tests/platform/temp_folder.h"

namespace corv::platform {
namespace {

TEST(Kernel, LoadingADriverGivesItANameAndAServiceKey) {
  testing::TempFolder folder;
  std::unique_ptr<Kernel> kernel;
  ASSERT_EQ(Kernel::create(KernelConfig{folder.path()}, &kernel), STATUS_SUCCESS);
  DriverObject driver;
  // load_driver sets kernel, name and registry path from the short name; the key the path names,
  // and the SCSI device map key, must exist afterwards.
  ASSERT_EQ(kernel->load_driver(driver, "ondrel"), STATUS_SUCCESS);
  EXPECT_EQ(driver.kernel, kernel.get());
  EXPECT_EQ(driver.name, "\\Driver\\ondrel");
  EXPECT_EQ(driver.registry_path, "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\ondrel");
  std::unique_ptr<RegistryKey> key;
  EXPECT_EQ(kernel->registry().open_key(driver.registry_path, &key), STATUS_SUCCESS);
  EXPECT_EQ(kernel->registry().open_key(kScsiDeviceMapPath, &key), STATUS_SUCCESS);
}

TEST(Kernel, DriverModelVersionsUpToTheOfferedOneAreAvailable) {
  testing::TempFolder folder;
  struct Case {
    uint8_t offered_major, offered_minor, asked_major, asked_minor;
    bool available;
  } cases[] = {
      {6, 0x30, 1, 0x30, true}, {1, 0x10, 1, 0x10, true}, {1, 0x10, 1, 0x20, false}, {1, 0x05, 1, 0x10, false},
  };
  for (const Case& c : cases) {
    KernelConfig config{folder.path()};
    config.wdm_major = c.offered_major;
    config.wdm_minor = c.offered_minor;
    std::unique_ptr<Kernel> kernel;
    ASSERT_EQ(Kernel::create(config, &kernel), STATUS_SUCCESS);
    EXPECT_EQ(kernel->wdm_version_available(c.asked_major, c.asked_minor), c.available)
        << int(c.offered_major) << "." << int(c.offered_minor) << " asked " << int(c.asked_minor);
  }
}

TEST(Power, ARequestedDevicePowerRequestReportsItsCompletion) {
  testing::TempFolder folder;
  std::unique_ptr<Kernel> kernel;
  ASSERT_EQ(Kernel::create(KernelConfig{folder.path()}, &kernel), STATUS_SUCCESS);
  DriverObject driver;
  driver.kernel = kernel.get();
  std::thread later;
  uint32_t asked_state = 0;
  // The dispatch records the asked state, applies it, marks the request pending and completes it
  // from a second thread, so completion runs apart from dispatch and request_device_power must
  // answer STATUS_PENDING.
  driver.dispatch[major::kPower] = [&](Device& device, Request& request) {
    asked_state = request.power_state;
    EXPECT_EQ(set_power_state(device, request.power_type, request.power_state), 0u);
    request.mark_pending();
    // The thread holds the request by reference; it is joined after the wait below.
    later = std::thread([&request] { complete_request(request, STATUS_SUCCESS, 0); });
    return STATUS_PENDING;
  };
  Device* device = nullptr;
  ASSERT_EQ(create_device(driver, DeviceSpec{}, nullptr, &device), STATUS_SUCCESS);
  std::mutex mutex;
  std::condition_variable cv;
  std::optional<NTSTATUS> result;
  // The callback stores the status under the mutex and notifies, so the waiter's predicate sees
  // it.
  EXPECT_EQ(request_device_power(*device, power_minor::kSetPower, device_power::kD0,
                                 [&](NTSTATUS status) {
                                   std::lock_guard<std::mutex> lock(mutex);
                                   result = status;
                                   cv.notify_all();
                                 }),
            STATUS_PENDING);
  {
    std::unique_lock<std::mutex> lock(mutex);
    // A 10 s bound makes a completion that never comes fail the test instead of hanging it.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return result.has_value(); }));
  }
  // Must be joined before `later` is destroyed, since destroying a joinable std::thread terminates
  // the program.
  later.join();
  EXPECT_EQ(*result, STATUS_SUCCESS);
  EXPECT_EQ(asked_state, device_power::kD0);
  // The device reports the state set_power_state applied in the dispatch.
  EXPECT_EQ(device->reported_device_power(), device_power::kD0);
}

}  // namespace
}  // namespace corv::platform
