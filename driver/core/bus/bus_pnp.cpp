// Plug and Play requests on the bus device.
#include <mutex>
#include <vector>

#include "driver/core/bus/bus_names.h"
#include "driver/core/bus/bus_routines.h"
#include "driver/core/bus/drive_lifecycle.h"
#include "driver/core/persist/persistence.h"
#include "driver/platform/io/device_control.h"
#include "driver/platform/io/power.h"
#include "driver/platform/kernel.h"

namespace ondrel {
namespace {

using corv::platform::DeviceCapabilities;
using corv::platform::Request;
namespace pnp_minor = corv::platform::pnp_minor;
namespace device_power = corv::platform::device_power;

constexpr uint16_t kCapabilitiesVersion = 1;
constexpr uint16_t kCapabilitiesMinimumSize = 64;  // [bytes] of the platform's record

NTSTATUS succeed_and_pass_down(BusContext& bus, Request& request) {
  request.io_status.status = corv::STATUS_SUCCESS;
  return pass_down(bus, request);
}

// The capabilities of the stack below, asked for at start; a failure fails the
// start.
NTSTATUS query_stack_capabilities(BusContext& bus) {
  DeviceCapabilities capabilities;
  std::unique_ptr<Request> query = corv::platform::build_pnp_request(pnp_minor::kQueryCapabilities);
  query->capabilities = &capabilities;
  return corv::platform::send_request(*bus.lower, *query);
}

NTSTATUS start(BusContext& bus, Request& request) {
  NTSTATUS status = corv::platform::forward_and_wait(*bus.self, *bus.lower, request);
  if (corv::nt_success(status)) {
    bus.device_power.store(device_power::kD0);
    corv::platform::set_power_state(*bus.self, corv::platform::PowerType::kDevice, device_power::kD0);
    status = query_stack_capabilities(bus);
  }
  if (corv::nt_success(status)) {
    bus.pnp_state.store(PnpState::kStarted);
    write_port_keys(bus);
    // Without any saved state (first start, or a parameters key the driver
    // cannot use) the bus starts with one drive.
    if (!restore_drives(bus)) create_drive(bus, allocate_drive_id(*bus.driver));
  }
  return complete_with(request, status);
}

// Query remove and query stop: remember the state, enter the pending one.
NTSTATUS enter_pending(BusContext& bus, Request& request, PnpState pending) {
  bus.previous_pnp_state.store(bus.pnp_state.load());
  bus.pnp_state.store(pending);
  return succeed_and_pass_down(bus, request);
}

// Cancel remove and cancel stop: back to the remembered state once the stack
// below agreed.
NTSTATUS cancel_pending(BusContext& bus, Request& request, PnpState pending) {
  if (bus.pnp_state.load() != pending) return complete_with(request, corv::STATUS_SUCCESS);
  request.io_status.status = corv::STATUS_SUCCESS;
  NTSTATUS status = corv::platform::forward_and_wait(*bus.self, *bus.lower, request);
  if (corv::nt_success(status)) bus.pnp_state.store(bus.previous_pnp_state.load());
  return complete_with(request, status);
}

NTSTATUS remove(BusContext& bus, Request& request) {
  bus.pnp_state.store(PnpState::kDeleted);
  bus.guard.release_and_wait();

  std::vector<DriveRef> to_free;
  {
    std::lock_guard<std::mutex> guard(bus.lock);
    const std::vector<DriveRef> drives = bus.drives;
    for (const DriveRef& drive : drives) {
      if (drive->pnp_state.load() == PnpState::kSurpriseRemovePending) {
        // Already gone for the platform, which removes it itself.
        unlink_drive_locked(bus, *drive);
      } else {
        take_drive_out_of_bus_locked(bus, *drive);
        drive->parent.store(nullptr);
        to_free.push_back(drive);
      }
    }
  }
  for (const DriveRef& drive : to_free) free_drive(*drive);
  delete_port_keys(bus);

  // Keeps the bus device, and so this extension, alive to the end.
  corv::platform::DeviceRef self = bus.self->ref();
  NTSTATUS status = succeed_and_pass_down(bus, request);
  corv::platform::detach_device(*bus.lower);

  corv::platform::Kernel& kernel = *bus.driver->kernel;
  corv::platform::ObjectNamespace& names = kernel.names();
  if (bus.control_device) {
    names.delete_symbolic_link(kControlLinkName);
    corv::platform::delete_device(*bus.control_device);
    bus.control_device.reset();
  }
  names.delete_symbolic_link(bus.link_name);
  names.delete_symbolic_link(scsi_port_link_name(bus.port_number));
  names.delete_symbolic_link(scsi_dos_link_name(bus.scsi_link_number));
  kernel.configuration().scsi_port_count.fetch_sub(1);
  drop_work_items(bus.driver->queue, bus.self);
  corv::platform::delete_device(*bus.self);
  return status;
}

// A drive marked absent before any relations answer named it is unknown to
// the platform, which therefore never sends it a remove: the bus ends it here,
// as that remove would (out of its slot, device map keys and saved values
// deleted, command state freed, device deleted). Left alone it would keep its
// saved values and come back at the next start.
NTSTATUS bus_relations(BusContext& bus, Request& request) {
  std::vector<DriveRef> never_reported;
  {
    std::lock_guard<std::mutex> guard(bus.lock);
    const std::vector<DriveRef> drives = bus.drives;
    for (const DriveRef& drive : drives) {
      if (drive->present) {
        request.relations.push_back(drive->self->ref());
        drive->reported_present = true;
        continue;
      }
      drive->reported_missing = true;
      if (drive->reported_present) continue;
      drive->pnp_state.store(PnpState::kDeleted);
      take_drive_out_of_bus_locked(bus, *drive);
      drive->parent.store(nullptr);
      never_reported.push_back(drive);
    }
  }
  for (const DriveRef& drive : never_reported) free_drive(*drive);
  return succeed_and_pass_down(bus, request);
}

NTSTATUS capabilities(BusContext& bus, Request& request) {
  DeviceCapabilities* caps = request.capabilities;
  if (caps == nullptr || caps->version != kCapabilitiesVersion || caps->size < kCapabilitiesMinimumSize) {
    return pass_down(bus, request);
  }
  corv::platform::forward_and_wait(*bus.self, *bus.lower, request);
  caps->ui_number = 0xFFFFFFFF;
  caps->device_d1 = false;
  caps->device_d2 = false;
  caps->unique_id = false;
  caps->silent_install = false;
  caps->wake_from_d0 = false;
  caps->wake_from_d1 = false;
  caps->wake_from_d2 = false;
  caps->wake_from_d3 = false;
  caps->hardware_disabled = false;
  caps->eject_supported = true;
  caps->raw_device_ok = true;
  caps->surprise_removal_ok = true;
  caps->system_wake = corv::platform::system_power::kUnspecified;
  caps->device_wake = device_power::kUnspecified;
  caps->d1_latency = 0;
  caps->d2_latency = 0;
  caps->d3_latency = 0;
  return complete_with(request, corv::STATUS_SUCCESS);
}

NTSTATUS surprise_removal(BusContext& bus, Request& request) {
  delete_port_keys(bus);
  bus.pnp_state.store(PnpState::kSurpriseRemovePending);
  {
    std::lock_guard<std::mutex> guard(bus.lock);
    const std::vector<DriveRef> drives = bus.drives;
    for (const DriveRef& drive : drives) unlink_drive_locked(bus, *drive);
  }
  return succeed_and_pass_down(bus, request);
}

}  // namespace

NTSTATUS bus_pnp(BusContext& bus, Request& request) {
  switch (request.minor_function) {
    case pnp_minor::kStartDevice:
      return start(bus, request);
    case pnp_minor::kQueryRemoveDevice:
      return enter_pending(bus, request, PnpState::kRemovePending);
    case pnp_minor::kCancelRemoveDevice:
      return cancel_pending(bus, request, PnpState::kRemovePending);
    case pnp_minor::kRemoveDevice:
      return remove(bus, request);
    case pnp_minor::kQueryStopDevice:
      return enter_pending(bus, request, PnpState::kStopPending);
    case pnp_minor::kCancelStopDevice:
      return cancel_pending(bus, request, PnpState::kStopPending);
    case pnp_minor::kStopDevice:
      bus.pnp_state.store(PnpState::kStopped);
      return succeed_and_pass_down(bus, request);
    case pnp_minor::kQueryDeviceRelations:
      if (request.relation_type == corv::platform::RelationType::kBus) return bus_relations(bus, request);
      return pass_down(bus, request);
    case pnp_minor::kQueryCapabilities:
      return capabilities(bus, request);
    case pnp_minor::kQueryPnpDeviceState:
      corv::platform::forward_and_wait(*bus.self, *bus.lower, request);
      return complete_with(request, corv::STATUS_SUCCESS);
    case pnp_minor::kSurpriseRemoval:
      return surprise_removal(bus, request);
    default:
      return pass_down(bus, request);
  }
}

}  // namespace ondrel
