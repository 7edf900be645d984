/*
 * Creates one numbered CD-ROM device on top of each physical device that the PnP manager passes to
 * add_device, and answers or forwards the requests that reach it. dispatch_pnp ties the device's
 * life to the mount manager: a successful start announces the volume, surprise removal and remove
 * withdraw it, and remove also deletes the device. CdromClass wires these functions into its
 * driver object's dispatch table.
 */
#include "driver/platform/cdrom/cdrom_class.h"

#include "driver/platform/io/device_control.h"
#include "driver/platform/kernel.h"
#include "driver/platform/mount/mount_manager.h"

namespace corv::platform {
namespace {

// Numbers tried after the count before giving up (a name table full of CD-ROMs).
constexpr uint32_t kNumbersToTry = 2000;

CdromDeviceExtension& extension_of(Device& device) { return *device.extension_as<CdromDeviceExtension>(); }

// Forwards the request unchanged to the device this one is attached on; with no lower device it
// completes the request itself with STATUS_NO_SUCH_DEVICE, so the sender still gets an answer.
NTSTATUS pass_down(Device& device, Request& request) {
  DeviceRef lower = extension_of(device).lower;
  if (!lower) {
    complete_request(request, STATUS_NO_SUCH_DEVICE, 0);
    return STATUS_NO_SUCH_DEVICE;
  }
  return call_driver(*lower, request);
}

NTSTATUS succeed_here(Device&, Request& request) {
  complete_request(request, STATUS_SUCCESS, 0);
  return STATUS_SUCCESS;
}

NTSTATUS add_device(DriverObject& driver, Device& physical) {
  Kernel& kernel = *driver.kernel;
  uint32_t number = kernel.configuration().cdrom_count.load();
  // Starts at the count rather than at 0: with a count of 2 it tries CdRom2, and if that name is
  // taken, CdRom3, and so on for at most kNumbersToTry names.
  for (uint32_t tries = 0; tries < kNumbersToTry; ++tries, ++number) {
    auto extension = std::make_unique<CdromDeviceExtension>();
    extension->number = number;
    Device* device = nullptr;
    NTSTATUS status = create_device(
        driver,
        DeviceSpec{CdromClass::device_name(number), device_type::kCdRom, device_characteristic::kRemovableMedia},
        std::move(extension), &device);
    if (status == STATUS_OBJECT_NAME_COLLISION) continue;
    if (!nt_success(status)) return status;
    DeviceRef lower = attach_device(*device, physical);
    // If attaching fails, the newly created device is deleted before returning, so its name does
    // not stay taken and the count is left unchanged.
    if (!lower) {
      delete_device(*device);
      return STATUS_NO_SUCH_DEVICE;
    }
    extension_of(*device).lower = std::move(lower);
    // counted lets forget decrement the count exactly once for each device that incremented it.
    extension_of(*device).counted = true;
    kernel.configuration().cdrom_count.fetch_add(1);
    device->clear_flags(device_flag::kDeviceInitializing);
    return STATUS_SUCCESS;
  }
  return STATUS_INSUFFICIENT_RESOURCES;
}

void forget(Device& device) {
  CdromDeviceExtension& extension = extension_of(device);
  if (extension.counted) {
    extension.counted = false;
    device.kernel().configuration().cdrom_count.fetch_sub(1);
  }
}

NTSTATUS dispatch_pnp(Device& device, Request& request) {
  Kernel& kernel = device.kernel();
  switch (request.minor_function) {
    case pnp_minor::kStartDevice: {
      DeviceRef lower = extension_of(device).lower;
      if (!lower) return pass_down(device, request);
      // Waits for the lower layers to finish the start, then completes the request here with the
      // status they left; the volume is announced only when they succeeded.
      NTSTATUS status = forward_and_wait(device, *lower, request);
      if (nt_success(status)) kernel.mount_manager().volume_arrived(device.name());
      complete_request(request);
      return status;
    }
    case pnp_minor::kSurpriseRemoval:
      kernel.mount_manager().volume_removed(device.name());
      return pass_down(device, request);
    case pnp_minor::kRemoveDevice: {
      kernel.mount_manager().volume_removed(device.name());
      // Holds its own reference so the device object stays alive through forget and delete_device
      // until this call returns.
      DeviceRef keep = device.ref();
      NTSTATUS status = pass_down(device, request);
      forget(device);
      delete_device(device);
      return status;
    }
    default:
      return pass_down(device, request);
  }
}

}  // namespace

CdromClass::CdromClass(Kernel& kernel) {
  driver_.kernel = &kernel;
  driver_.name = "\\Driver\\Cdrom";
  driver_.add_device = add_device;
  driver_.dispatch[major::kCreate] = succeed_here;
  driver_.dispatch[major::kClose] = succeed_here;
  driver_.dispatch[major::kCleanup] = succeed_here;
  driver_.dispatch[major::kDeviceControl] = pass_down;
  driver_.dispatch[major::kInternalDeviceControl] = pass_down;
  driver_.dispatch[major::kPower] = pass_down;
  driver_.dispatch[major::kSystemControl] = pass_down;
  driver_.dispatch[major::kPnp] = dispatch_pnp;
}

std::string CdromClass::device_name(uint32_t number) { return "\\Device\\CdRom" + std::to_string(number); }

}  // namespace corv::platform
