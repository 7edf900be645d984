#pragma once
// Which device a frame's target names, as a program names the device it
// opens: 0 = the socket's own device; 1..26 = the drive behind the letter A..Z
// (the mount manager's letter link leads to a CD-ROM device; the drive is the
// device that one sits on); 0x10000 + n = the drive behind "\Device\CdRom<n>".
// Anything else, or a name that leads nowhere: STATUS_OBJECT_NAME_NOT_FOUND.
#include <cstdint>
#include <string_view>

#include "driver/platform/io/device.h"
#include "driver/platform/kernel.h"

namespace corv::host {

NTSTATUS resolve_target(platform::Kernel& kernel, std::string_view own_device_name, uint32_t target,
                        platform::DeviceRef* device);

}  // namespace corv::host
