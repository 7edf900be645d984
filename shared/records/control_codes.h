#pragma once
// Control codes of the bus and drive devices. The driver-private codes use
// device type 0x8000, method buffered, any access: input and output share one
// system buffer, so a handler reads its whole input before it writes output.
#include <cstdint>

namespace corv {

inline constexpr uint32_t IOCTL_VDRIVE_LIST = 0x80000888;
inline constexpr uint32_t IOCTL_VDRIVE_SET_COUNT = 0x8000088C;
inline constexpr uint32_t IOCTL_VDRIVE_QUERY = 0x80000890;
inline constexpr uint32_t IOCTL_VDRIVE_MOUNT = 0x80000894;
inline constexpr uint32_t IOCTL_VDRIVE_UNMOUNT = 0x80000898;
inline constexpr uint32_t IOCTL_VDRIVE_SET_LETTER = 0x800008A0;

inline constexpr uint32_t IOCTL_SCSI_GET_INQUIRY_DATA = 0x0004100C;
inline constexpr uint32_t IOCTL_SCSI_GET_CAPABILITIES = 0x00041010;
inline constexpr uint32_t IOCTL_SCSI_GET_ADDRESS = 0x00041018;
inline constexpr uint32_t IOCTL_SCSI_RESCAN_BUS = 0x0004101C;
inline constexpr uint32_t IOCTL_SCSI_GET_DUMP_POINTERS = 0x00041020;
inline constexpr uint32_t IOCTL_SCSI_FREE_DUMP_POINTERS = 0x00041024;
inline constexpr uint32_t IOCTL_SCSI_PASS_THROUGH = 0x0004D004;
inline constexpr uint32_t IOCTL_SCSI_MINIPORT = 0x0004D008;
inline constexpr uint32_t IOCTL_SCSI_PASS_THROUGH_DIRECT = 0x0004D014;
inline constexpr uint32_t IOCTL_IDE_PASS_THROUGH = 0x0004D028;
inline constexpr uint32_t IOCTL_STORAGE_GET_HOTPLUG_INFO = 0x002D0C14;
inline constexpr uint32_t IOCTL_STORAGE_QUERY_PROPERTY = 0x002D1400;

}  // namespace corv
