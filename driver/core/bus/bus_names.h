#pragma once
// Names of the bus's devices and links in the platform's object name table.
#include <cstdint>
#include <string>
#include <string_view>

namespace ondrel {

inline constexpr std::string_view kBusDeviceName = "\\Device\\ondrel";
inline constexpr std::string_view kBusLinkName = "\\DosDevices\\ondrel";
inline constexpr std::string_view kControlDeviceName = "\\Device\\ondrel0";
inline constexpr std::string_view kControlLinkName = "\\DosDevices\\ondrel0";
// Driver name written into the SCSI device map.
inline constexpr std::string_view kDriverName = "ondrel";

// "\Device\ScsiPort<n>": link to the bus device, first free n from 0.
inline std::string scsi_port_link_name(uint32_t n) { return "\\Device\\ScsiPort" + std::to_string(n); }
// "\??\Scsi<m>:": link to the bus device, first free m from 0.
inline std::string scsi_dos_link_name(uint32_t m) { return "\\??\\Scsi" + std::to_string(m) + ":"; }

}  // namespace ondrel
