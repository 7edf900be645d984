#pragma once
// Loading and unloading the driver: driver entry fills the driver object's
// dispatch table, AddDevice and unload routines, keeps the service registry
// path and starts the request queue's worker.
//
// Usage (the daemon, or a test):
//   DriverObject driver;
//   kernel.load_driver(driver, "ondrel");
//   driver_entry(driver, driver.registry_path, config);
//   kernel.pnp().add_root_device(driver, "ondrel", &physical);  // AddDevice + start
//   ...
//   driver.unload(driver);  // stops the worker; before the kernel goes away
//
// The driver's state (DriverGlobals) is held by the routines installed in the
// driver object, so it lives as long as the driver object keeps them.
#include <string_view>

#include "driver/core/bus/driver_config.h"
#include "driver/platform/io/device.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

// REQUIRES: driver.kernel set (Kernel::load_driver).
corv::NTSTATUS driver_entry(corv::platform::DriverObject& driver, std::string_view registry_path,
                            const DriverConfig& config = DriverConfig{});

}  // namespace ondrel
