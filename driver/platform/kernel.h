#pragma once
// The kernel stand-in: one object that holds what the platform's kernel
// provides to the drivers loaded into it: the object name table, the registry,
// the Plug and Play manager, the mount manager and the CD-ROM class driver,
// the configuration counters and the version the platform reports.
//
// Each Kernel is independent (tests make one per case). Drivers reach it
// through DriverObject::kernel and Device::kernel().
//
// Teardown: destroying the kernel stops the PnP thread and then drops every
// device still alive, extensions included; a driver that owns threads must be
// unloaded before.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "driver/platform/io/device.h"
#include "driver/platform/io/object_namespace.h"
#include "shared/hive/registry.h"
#include "shared/hive/registry_paths.h"
#include "shared/records/ntstatus.h"

namespace corv::platform {

class PnpManager;
class MountManager;
class CdromClass;

struct KernelConfig {
  std::string state_directory;  // the persistent hive lives in its "registry" folder
  // What the platform reports as its version, and the newest driver model
  // version it offers (the drivers choose features by them).
  uint32_t major_version = 10;
  uint32_t minor_version = 0;
  uint8_t wdm_major = 6;
  uint8_t wdm_minor = 0x30;
};

// The system-wide device counts drivers keep up to date.
struct ConfigurationInformation {
  std::atomic<uint32_t> scsi_port_count{0};
  std::atomic<uint32_t> cdrom_count{0};
};

class Kernel {
 public:
  static NTSTATUS create(const KernelConfig& config, std::unique_ptr<Kernel>* kernel);
  ~Kernel();
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;

  ObjectNamespace& names() { return names_; }
  Registry& registry() { return *registry_; }
  PnpManager& pnp() { return *pnp_; }
  MountManager& mount_manager() { return *mount_manager_; }
  CdromClass& cdrom_class() { return *cdrom_class_; }
  ConfigurationInformation& configuration() { return configuration_; }

  uint32_t major_version() const { return config_.major_version; }
  uint32_t minor_version() const { return config_.minor_version; }
  // Whether the driver model version major.minor is offered.
  bool wdm_version_available(uint8_t major, uint8_t minor) const {
    return major < config_.wdm_major || (major == config_.wdm_major && minor <= config_.wdm_minor);
  }

  // Prepares `driver` for its entry routine: binds it to this kernel, names it
  // "\Driver\<service>" and makes its service key under kServicesKeyPath, whose
  // path becomes driver.registry_path.
  NTSTATUS load_driver(DriverObject& driver, std::string_view service);

  // Every device alive, for listings and tests.
  std::vector<DeviceRef> devices() const;

 private:
  friend NTSTATUS create_device(DriverObject&, const DeviceSpec&, std::unique_ptr<DeviceExtension>, Device**);
  friend void delete_device(Device&);

  explicit Kernel(const KernelConfig& config);
  // Bookkeeping of create_device() / delete_device().
  uint32_t next_device_number() { return next_device_number_.fetch_add(1); }
  void adopt_device(DeviceRef device);
  void release_device(Device* device);

  KernelConfig config_;
  ConfigurationInformation configuration_;
  ObjectNamespace names_;
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<PnpManager> pnp_;
  std::unique_ptr<MountManager> mount_manager_;
  std::unique_ptr<CdromClass> cdrom_class_;
  std::atomic<uint32_t> next_device_number_{1};
  mutable std::mutex devices_mutex_;
  std::map<Device*, DeviceRef> devices_;
};

}  // namespace corv::platform
