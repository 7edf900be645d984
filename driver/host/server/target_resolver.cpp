/*
 * Maps a frame's target number to a device: the socket's own device by name, a drive letter
 * through the mount manager, or a numbered CD-ROM device by its class name. For the letter and
 * CD-ROM cases it returns the device the CD-ROM device is attached to, not the CD-ROM device
 * itself.
 */
#include "driver/host/server/target_resolver.h"

#include "shared/control_client/control_frame.h"
#include "driver/platform/cdrom/cdrom_class.h"
#include "driver/platform/mount/mount_manager.h"

namespace corv::host {
namespace {

// The drive below a CD-ROM device.
NTSTATUS drive_below(const platform::DeviceRef& cdrom, platform::DeviceRef* device) {
  // A null CD-ROM reference, such as a letter with no device, is reported as not found rather than
  // dereferenced.
  platform::DeviceRef drive = cdrom ? cdrom->attached_to() : nullptr;
  if (!drive) return STATUS_OBJECT_NAME_NOT_FOUND;
  *device = std::move(drive);
  return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS resolve_target(platform::Kernel& kernel, std::string_view own_device_name, uint32_t target,
                        platform::DeviceRef* device) {
  if (target == kTargetOwnDevice) return kernel.names().lookup_device(own_device_name, device);
  if (target >= kTargetFirstLetter && target <= kTargetLastLetter) {
    // The first letter value gives 'A', and each value above it gives the next letter.
    const char letter = static_cast<char>('A' + (target - kTargetFirstLetter));
    return drive_below(kernel.mount_manager().device_for_letter(letter), device);
  }
  if (target >= kTargetCdromBase) {
    platform::DeviceRef cdrom;
    NTSTATUS status =
        kernel.names().lookup_device(platform::CdromClass::device_name(target - kTargetCdromBase), &cdrom);
    if (!nt_success(status)) return status;
    return drive_below(cdrom, device);
  }
  return STATUS_OBJECT_NAME_NOT_FOUND;
}

}  // namespace corv::host
