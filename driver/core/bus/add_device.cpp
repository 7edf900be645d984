// AddDevice: the bus device "\Device\ondrel" with its links, attached on top of
// the physical device the platform enumerated, and on newer platforms the
// control device "\Device\ondrel0".
#include <memory>

#include "driver/core/bus/bus_names.h"
#include "driver/core/bus/bus_routines.h"
#include "driver/platform/io/power.h"
#include "driver/platform/kernel.h"

namespace ondrel {
namespace {

using corv::platform::Device;
using corv::platform::DeviceSpec;
using corv::platform::ObjectNamespace;

// The platform's STATUS_DEVICE_REMOVED (not among the shared status codes).
constexpr NTSTATUS kStatusDeviceRemoved = 0xC00002B6;
// Platforms above this major version get the control device.
constexpr uint32_t kControlDeviceAboveMajor = 5;

// Creates `name_of(n)` -> the bus device for the first n from 0 that is free.
template <class NameOf>
NTSTATUS create_numbered_link(ObjectNamespace& names, NameOf name_of, uint32_t* number) {
  for (uint32_t n = 0;; ++n) {
    NTSTATUS status = names.create_symbolic_link(name_of(n), kBusDeviceName);
    if (status == corv::STATUS_OBJECT_NAME_COLLISION) continue;
    if (corv::nt_success(status)) *number = n;
    return status;
  }
}

// Undoes a failed AddDevice: whatever links exist, and the bus device.
struct AddDeviceUndo {
  ObjectNamespace& names;
  Device* bus_device = nullptr;
  bool bus_link = false;
  bool port_link = false;
  bool dos_link = false;
  uint32_t port_number = 0;
  uint32_t dos_number = 0;

  NTSTATUS fail(NTSTATUS status) {
    if (dos_link) names.delete_symbolic_link(scsi_dos_link_name(dos_number));
    if (port_link) names.delete_symbolic_link(scsi_port_link_name(port_number));
    if (bus_link) names.delete_symbolic_link(kBusLinkName);
    // Deleting the device also takes it out of the stack it was attached to.
    if (bus_device != nullptr) corv::platform::delete_device(*bus_device);
    return status;
  }
};

void create_control_device(DriverGlobals& driver, corv::platform::DriverObject& driver_object, BusContext& bus) {
  auto extension = std::make_unique<ControlDeviceExtension>(driver);
  extension->bus = &bus;
  extension->bus_device = bus.self->ref();
  Device* control = nullptr;
  if (!corv::nt_success(corv::platform::create_device(
          driver_object, DeviceSpec{std::string(kControlDeviceName), corv::platform::device_type::kController, 0},
          std::move(extension), &control))) {
    return;  // the bus works without it
  }
  if (!corv::nt_success(driver.kernel->names().create_symbolic_link(kControlLinkName, kControlDeviceName))) {
    corv::platform::delete_device(*control);
    return;
  }
  bus.control_device = control->ref();
  control->clear_flags(corv::platform::device_flag::kDeviceInitializing);
}

}  // namespace

NTSTATUS add_bus_device(DriverGlobals& driver, corv::platform::DriverObject& driver_object, Device& physical) {
  corv::platform::Kernel& kernel = *driver.kernel;
  ObjectNamespace& names = kernel.names();
  AddDeviceUndo undo{names};

  auto extension = std::make_unique<BusContext>(driver);
  BusContext& bus = *extension;
  Device* self = nullptr;
  NTSTATUS status = corv::platform::create_device(
      driver_object, DeviceSpec{std::string(kBusDeviceName), corv::platform::device_type::kController, 0},
      std::move(extension), &self);
  if (!corv::nt_success(status)) return status;
  undo.bus_device = self;
  status = names.create_symbolic_link(kBusLinkName, kBusDeviceName);
  if (!corv::nt_success(status)) return undo.fail(status);
  undo.bus_link = true;

  bus.self = self;
  bus.physical = physical.ref();
  bus.link_name = std::string(kBusLinkName);
  corv::platform::set_power_state(*self, corv::platform::PowerType::kDevice, bus.device_power.load());
  if ((physical.flags() & corv::platform::device_flag::kPowerPageable) != 0) {
    self->set_flags(corv::platform::device_flag::kPowerPageable);
  }
  bus.lower = corv::platform::attach_device(*self, physical);
  if (!bus.lower) return undo.fail(kStatusDeviceRemoved);

  self->set_stack_size(self->stack_size() + 1);
  status = create_numbered_link(names, scsi_port_link_name, &bus.port_number);
  if (!corv::nt_success(status)) return undo.fail(status);
  undo.port_link = true;
  undo.port_number = bus.port_number;
  status = create_numbered_link(names, scsi_dos_link_name, &bus.scsi_link_number);
  if (!corv::nt_success(status)) return undo.fail(status);
  undo.dos_link = true;
  undo.dos_number = bus.scsi_link_number;
  kernel.configuration().scsi_port_count.fetch_add(1);

  if (kernel.major_version() > kControlDeviceAboveMajor) create_control_device(driver, driver_object, bus);

  // Identifiers handed out from here on start at the counter's new value.
  driver.drive_id_counter.fetch_add(1);
  self->clear_flags(corv::platform::device_flag::kDeviceInitializing);
  return corv::STATUS_SUCCESS;
}

}  // namespace ondrel
