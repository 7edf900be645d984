#pragma once
// Base of every device extension of this driver. Its first field tells the
// bus (and the control device, whose requests the bus handles) from a drive.
#include <cstdint>

#include "driver/platform/io/device.h"

namespace ondrel {

struct DriverGlobals;

namespace extension_kind {
inline constexpr uint8_t kBus = 0;
inline constexpr uint8_t kDrive = 1;
}  // namespace extension_kind

struct OndrelExtension : corv::platform::DeviceExtension {
  OndrelExtension(uint8_t kind_value, DriverGlobals& driver_globals) : kind(kind_value), driver(&driver_globals) {}

  const uint8_t kind;
  DriverGlobals* const driver;
  // Set on the control device's extension, whose requests go to `bus`.
  bool control_device = false;
};

}  // namespace ondrel
