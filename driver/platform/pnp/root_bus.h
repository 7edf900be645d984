#pragma once
// The platform's root bus driver: it owns the physical devices of
// root-enumerated devices (the bottom of the bus driver's stack). It answers
// the Plug and Play requests a physical device must answer, and deletes its
// device on remove.
#include <string>

#include "driver/platform/io/device.h"

namespace corv::platform {

struct RootDeviceExtension : DeviceExtension {
  std::string name;  // the device id is "Root\<name>"
};

// Fills the dispatch table of the root bus driver object.
void install_root_bus_dispatch(DriverObject& driver);

}  // namespace corv::platform
