#include "driver/core/bus/driver_entry.h"

#include <memory>

#include "driver/core/bus/bus_routines.h"
#include "driver/core/bus/driver_globals.h"
#include "driver/platform/kernel.h"

namespace ondrel {
namespace {

// The driver model versions tried in turn; a platform without 1.10 is the old
// one, on which the driver keeps no registry path and saves nothing.
constexpr uint8_t kWdmMajor = 1;
constexpr uint8_t kWdmMinorsTried[] = {0x30, 0x20, 0x10, 0x05};
constexpr uint8_t kWdmMinorOfNewPlatform = 0x10;

bool is_old_platform(const corv::platform::Kernel& kernel) {
  uint8_t newest = 0;
  for (uint8_t minor : kWdmMinorsTried) {
    if (kernel.wdm_version_available(kWdmMajor, minor)) {
      newest = minor;
      break;
    }
  }
  return newest < kWdmMinorOfNewPlatform;
}

}  // namespace

corv::NTSTATUS driver_entry(corv::platform::DriverObject& driver_object, std::string_view registry_path,
                            const DriverConfig& config) {
  auto driver = std::make_shared<DriverGlobals>();
  driver->driver_object = &driver_object;
  driver->kernel = driver_object.kernel;
  driver->config = config;
  corv::des_set_key(&driver->record_schedules, config.record_key.data());
  driver->old_platform = is_old_platform(*driver_object.kernel);
  if (!driver->old_platform) driver->registry_path = std::string(registry_path);

  corv::NTSTATUS status = driver->queue.start_worker();
  if (!corv::nt_success(status)) return status;
  install_dispatch_routines(driver_object, std::move(driver));
  return corv::STATUS_SUCCESS;
}

}  // namespace ondrel
