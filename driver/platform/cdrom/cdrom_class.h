#pragma once
// The CD-ROM class driver stand-in. The PnP manager gives it every new device
// whose ids name a CD-ROM ("GenCdRom"); it then puts a device named
// "\Device\CdRom<n>" on top of that device's stack, n being the first free
// number from the system's CD-ROM count up, and keeps the count. On start it
// passes the start down and, when the device below started, announces the new
// volume to the mount manager (which gives it a drive letter); on surprise
// removal and remove it withdraws the volume, and on remove it also detaches
// and deletes its device.
//
// Requests it does not handle itself (device control, internal device control,
// power, system control, the other Plug and Play requests) go down to the
// device below unchanged; create, close and cleanup succeed here.
#include <string>

#include "driver/platform/io/device.h"

namespace corv::platform {

class Kernel;

// The id the class driver answers to.
inline constexpr std::string_view kCdromClassId = "GenCdRom";

struct CdromDeviceExtension : DeviceExtension {
  uint32_t number = 0;  // the n of "\Device\CdRom<n>"
  DeviceRef lower;      // the device it is attached on top of
  bool counted = false; // counted in the system's CD-ROM count
};

class CdromClass {
 public:
  explicit CdromClass(Kernel& kernel);
  DriverObject& driver() { return driver_; }

  static std::string device_name(uint32_t number);

 private:
  DriverObject driver_;
};

}  // namespace corv::platform
