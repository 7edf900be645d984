// Power requests on the bus device. A system power request is turned into a
// device power request for the bus's own stack; device power requests move
// the bus between D0 and the lower states, holding it while it powers down.
// Steps that must run at passive level go to the worker as work items when the
// request comes from a raised level.
#include "driver/core/bus/bus_routines.h"
#include "driver/core/queue/request_queue.h"
#include "driver/platform/io/power.h"

namespace ondrel {
namespace {

using corv::platform::Device;
using corv::platform::Irql;
using corv::platform::PowerType;
using corv::platform::Request;
namespace power_minor = corv::platform::power_minor;
namespace device_power = corv::platform::device_power;
namespace system_power = corv::platform::system_power;

bool above_apc_level(const Request& request) { return request.caller.irql > Irql::kApc; }

BusContext& bus_of_target(Device& target) { return *bus_of_device(target); }

// Work item: passes the request (the argument) down the bus's stack.
void pass_down_item(Device& target, void* argument, uint32_t) {
  pass_down(bus_of_target(target), *static_cast<Request*>(argument));
}

// The bus reached the more powered state `state`: report and record it, end
// the hold.
void powered_up(BusContext& bus, uint32_t state) {
  corv::platform::set_power_state(*bus.self, PowerType::kDevice, state);
  bus.device_power.store(state);
  bus.held.store(false);
}

// Work item: finishes a power-up whose completion came at a raised level.
void powered_up_item(Device& target, void* argument, uint32_t state) {
  auto& request = *static_cast<Request*>(argument);
  powered_up(bus_of_target(target), state);
  corv::platform::start_next_power_request(request);
  complete_request(request);
}

// Passes down now, or through the worker when the caller is at a raised level.
NTSTATUS pass_down_at_passive(BusContext& bus, Request& request) {
  if (!above_apc_level(request)) return pass_down(bus, request);
  request.mark_pending();
  queue_work_item(bus.driver->queue, bus.self->ref(), pass_down_item, &request, 0);
  return corv::STATUS_PENDING;
}

NTSTATUS system_power_request(BusContext& bus, Request& request) {
  request.mark_pending();
  request.set_completion_routine(bus.self, [&bus](Device*, Request& system_request) -> NTSTATUS {
    if (!corv::nt_success(system_request.io_status.status)) return system_request.io_status.status;
    const uint8_t minor = system_request.minor_function;
    const uint32_t system_state = system_request.power_state;
    const uint32_t device_state = system_state == system_power::kWorking ? device_power::kD0 : device_power::kD3;
    corv::platform::request_device_power(
        *bus.physical, minor, device_state, [&bus, &system_request, minor, system_state](NTSTATUS status) {
          if (minor == power_minor::kSetPower) {
            bus.system_power.store(system_state);
            corv::platform::set_power_state(*bus.self, PowerType::kSystem, system_state);
            system_request.io_status.status = corv::STATUS_SUCCESS;
          } else {
            system_request.io_status.status = status;
          }
          corv::platform::start_next_power_request(system_request);
          complete_request(system_request);
        });
    return corv::STATUS_MORE_PROCESSING_REQUIRED;
  });
  pass_down(bus, request);
  return corv::STATUS_PENDING;
}

NTSTATUS device_power_request(BusContext& bus, Request& request) {
  const bool set = request.minor_function == power_minor::kSetPower;
  const uint32_t wanted = request.power_state;
  const uint32_t current = bus.device_power.load();

  if (set && wanted < current) {
    // More powered: the stack below powers up first.
    request.mark_pending();
    request.set_completion_routine(bus.self, [&bus, wanted](Device*, Request& done) -> NTSTATUS {
      if (!corv::nt_success(done.io_status.status)) return done.io_status.status;
      if (above_apc_level(done)) {
        queue_work_item(bus.driver->queue, bus.self->ref(), powered_up_item, &done, wanted);
        return corv::STATUS_MORE_PROCESSING_REQUIRED;
      }
      powered_up(bus, wanted);
      return done.io_status.status;
    });
    pass_down(bus, request);
    return corv::STATUS_PENDING;
  }
  if (wanted != current) {
    // Less powered (set), or asked whether another state would do (query).
    bus.held.store(true);
    if (set) {
      corv::platform::set_power_state(*bus.self, PowerType::kDevice, wanted);
      bus.device_power.store(wanted);
    }
    return pass_down_at_passive(bus, request);
  }
  if (set && wanted == device_power::kD0) {
    bus.held.store(false);
    return pass_down_at_passive(bus, request);
  }
  request.io_status.status = corv::STATUS_SUCCESS;
  return pass_down(bus, request);
}

}  // namespace

NTSTATUS bus_power(BusContext& bus, Request& request) {
  corv::platform::start_next_power_request(request);
  if (bus.pnp_state.load() != PnpState::kStarted) return pass_down(bus, request);
  if (request.minor_function != power_minor::kSetPower && request.minor_function != power_minor::kQueryPower) {
    return pass_down(bus, request);
  }
  if (request.power_type == PowerType::kSystem) return system_power_request(bus, request);
  return device_power_request(bus, request);
}

}  // namespace ondrel
