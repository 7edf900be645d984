/*
 * Builds and tears down the kernel's parts. create opens the registry, makes its fixed keys, then
 * the PnP manager, the mount manager and the CD-ROM class, and registers the class with PnP for
 * the GenCdRom id. Any failure returns early and leaves *kernel unset. The kernel keeps every live
 * device in devices_, keyed by its address: adopt_device adds, release_device drops, and the
 * destructor clears what remains.
 */
#include "driver/platform/kernel.h"

#include "driver/platform/cdrom/cdrom_class.h"
#include "driver/platform/mount/mount_manager.h"
#include "driver/platform/pnp/pnp_manager.h"
#include "shared/folders/state_directory.h"

namespace corv::platform {

NTSTATUS Kernel::create(const KernelConfig& config, std::unique_ptr<Kernel>* kernel) {
  std::unique_ptr<Kernel> made(new Kernel(config));
  NTSTATUS status = Registry::create(registry_folder(config.state_directory), &made->registry_);
  if (!nt_success(status)) return status;
  // Keys the platform always has.
  for (std::string_view path : {kServicesKeyPath, kScsiDeviceMapPath}) {
    status = made->registry_->create_key_path(path);
    if (!nt_success(status)) return status;
  }
  made->pnp_ = std::make_unique<PnpManager>(*made);
  made->mount_manager_ = std::make_unique<MountManager>(*made);
  status = made->mount_manager_->install();
  if (!nt_success(status)) return status;
  made->cdrom_class_ = std::make_unique<CdromClass>(*made);
  made->pnp_->register_function_driver(made->cdrom_class_->driver(), {std::string(kCdromClassId)});
  *kernel = std::move(made);
  return STATUS_SUCCESS;
}

Kernel::Kernel(const KernelConfig& config) : config_(config) {}

Kernel::~Kernel() {
  if (pnp_) pnp_->stop();
  // Drop every device still alive: links first, so that no stack keeps another
  // alive, then the extensions, which may hold references of their own.
  std::map<Device*, DeviceRef> devices;
  {
    std::lock_guard<std::mutex> lock(devices_mutex_);
    // The map is swapped out under the lock and torn down outside it, so taking devices apart
    // never runs with devices_mutex_ held.
    devices.swap(devices_);
  }
  for (auto& [raw, device] : devices) {
    names_.remove_device(device->name());
    detach_device(*device);
  }
  for (auto& [raw, device] : devices) {
    device->lower_.reset();
    device->extension_.reset();
  }
}

NTSTATUS Kernel::load_driver(DriverObject& driver, std::string_view service) {
  driver.kernel = this;
  // For service foo the name becomes \Driver\foo and the registry path is kServicesKeyPath
  // followed by \foo.
  driver.name = "\\Driver\\" + std::string(service);
  driver.registry_path = std::string(kServicesKeyPath) + "\\" + std::string(service);
  return registry_->create_key_path(driver.registry_path);
}

std::vector<DeviceRef> Kernel::devices() const {
  std::lock_guard<std::mutex> lock(devices_mutex_);
  std::vector<DeviceRef> out;
  for (const auto& [raw, device] : devices_) out.push_back(device);
  return out;
}

void Kernel::adopt_device(DeviceRef device) {
  std::lock_guard<std::mutex> lock(devices_mutex_);
  Device* raw = device.get();
  // emplace keeps an existing entry, so adopting the same device twice stores it once.
  devices_.emplace(raw, std::move(device));
}

void Kernel::release_device(Device* device) {
  DeviceRef last;  // dropped outside the lock: an extension may delete other devices
  std::lock_guard<std::mutex> lock(devices_mutex_);
  auto it = devices_.find(device);
  // A device that is not in the map is ignored.
  if (it == devices_.end()) return;
  last = std::move(it->second);
  devices_.erase(it);
}

}  // namespace corv::platform
