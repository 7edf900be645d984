// The driver object's dispatch table. Each routine tells the bus (and the
// control device, whose requests the bus handles) from a drive by the
// extension's kind, guards the bus with its removal guard, and hands the
// request to the control protocol, the request queue, or the Plug and Play and
// power handling.
#include <memory>

#include "driver/core/bus/bus_routines.h"
#include "driver/core/control/control_dispatch.h"
#include "driver/core/queue/request_queue.h"

namespace ondrel {
namespace {

using corv::platform::Device;
using corv::platform::DriverObject;
using corv::platform::Request;
namespace major = corv::platform::major;

using BusHandler = NTSTATUS (*)(BusContext&, Request&);
using DriveHandler = NTSTATUS (*)(DriveRecord&, Request&);

// What a request on the control device gets when the control device does not
// hand it to the bus.
struct ControlDeviceRefusal {
  bool refused;
  NTSTATUS status;
};

ControlDeviceRefusal control_device_refusal(uint8_t major_function) {
  switch (major_function) {
    case major::kPnp:
    case major::kPower:
      return {true, corv::STATUS_NO_SUCH_DEVICE};
    case major::kSystemControl:
      return {true, corv::STATUS_DELETE_PENDING};
    default:
      return {false, corv::STATUS_SUCCESS};
  }
}

// Runs `handler` on the bus under its removal guard; a bus that is deleted
// refuses the request. The remove request releases the guard itself.
NTSTATUS guarded(BusContext& bus, Request& request, BusHandler handler) {
  if (bus.pnp_state.load() == PnpState::kDeleted) {
    return complete_with(request, request.major_function == major::kSystemControl ? corv::STATUS_DELETE_PENDING
                                                                                 : corv::STATUS_NO_SUCH_DEVICE);
  }
  bus.guard.acquire();
  const bool is_remove = request.major_function == major::kPnp &&
                         request.minor_function == corv::platform::pnp_minor::kRemoveDevice;
  NTSTATUS status = handler(bus, request);
  if (!is_remove) bus.guard.release();
  return status;
}

NTSTATUS dispatch(Device& device, Request& request, BusHandler on_bus, DriveHandler on_drive) {
  auto* extension = dynamic_cast<OndrelExtension*>(device.extension());
  if (extension == nullptr) return complete_with(request, corv::STATUS_INVALID_DEVICE_REQUEST);
  if (extension->kind == extension_kind::kDrive) return on_drive(*static_cast<DriveRecord*>(extension), request);
  if (extension->control_device) {
    ControlDeviceRefusal refusal = control_device_refusal(request.major_function);
    if (refusal.refused) return complete_with(request, refusal.status);
    auto* control = static_cast<ControlDeviceExtension*>(extension);
    // The bus device stays alive for the time of the request.
    std::shared_ptr<Device> bus_device = control->bus_device.lock();
    if (!bus_device) return complete_with(request, corv::STATUS_NO_SUCH_DEVICE);
    return guarded(*control->bus, request, on_bus);
  }
  return guarded(*static_cast<BusContext*>(extension), request, on_bus);
}

NTSTATUS drive_internal_device_control(DriveRecord& drive, Request& request) {
  return queue_scsi_request(drive, request);
}

NTSTATUS bus_system_control(BusContext& bus, Request& request) { return pass_down(bus, request); }
NTSTATUS drive_system_control(DriveRecord&, Request& request) { return complete_as_is(request); }

template <BusHandler OnBus, DriveHandler OnDrive>
NTSTATUS route(Device& device, Request& request) {
  return dispatch(device, request, OnBus, OnDrive);
}

}  // namespace

NTSTATUS complete_with(Request& request, NTSTATUS status) {
  request.io_status.status = status;
  complete_request(request);
  return status;
}

NTSTATUS complete_as_is(Request& request) {
  NTSTATUS status = request.io_status.status;
  complete_request(request);
  return status;
}

NTSTATUS pass_down(BusContext& bus, Request& request) {
  if (!bus.lower) return complete_as_is(request);
  return corv::platform::call_driver(*bus.lower, request);
}

void install_dispatch_routines(DriverObject& driver_object, std::shared_ptr<DriverGlobals> driver) {
  auto& table = driver_object.dispatch;
  table[major::kCreate] = route<bus_create, drive_create>;
  table[major::kClose] = route<bus_close, drive_close>;
  table[major::kCleanup] = route<bus_cleanup, drive_cleanup>;
  table[major::kDeviceControl] = route<bus_device_control, drive_device_control>;
  table[major::kInternalDeviceControl] = route<bus_internal_device_control, drive_internal_device_control>;
  table[major::kPower] = route<bus_power, drive_power>;
  table[major::kPnp] = route<bus_pnp, drive_pnp>;
  table[major::kSystemControl] = route<bus_system_control, drive_system_control>;
  driver_object.add_device = [driver](DriverObject& object, Device& physical) {
    return add_bus_device(*driver, object, physical);
  };
  // The worker stops at unload; the driver state itself stays with the
  // routines above until the driver object lets them go.
  driver_object.unload = [driver](DriverObject&) {
    driver->queue.stop_worker();
    driver->registry_path.clear();
  };
}

}  // namespace ondrel
