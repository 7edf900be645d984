#pragma once
// Registry paths the platform provides, known to the daemon (which makes the
// keys) and to the tray program (which writes the daemon's parameters key).
#include <string_view>

namespace corv::platform {

inline constexpr std::string_view kServicesKeyPath = "\\Registry\\Machine\\System\\CurrentControlSet\\Services";
inline constexpr std::string_view kScsiDeviceMapPath = "\\Registry\\Machine\\Hardware\\DeviceMap\\Scsi";

}  // namespace corv::platform
