#pragma once
// The power manager's calls a driver makes: reporting a device's new power
// state, asking for a device power request on a stack, and passing power
// requests on.
#include <cstdint>
#include <functional>

#include "driver/platform/io/device.h"

namespace corv::platform {

// Records the power state the driver reports for `device`; returns the state
// reported before.
uint32_t set_power_state(Device& device, PowerType type, uint32_t state);

// Lets the next power request reach the device. Requests are not held back
// here, so this only marks the place where a driver must call it.
inline void start_next_power_request(Request&) {}

// Sends a new device power request (power_minor::kSetPower or kQueryPower, a
// device_power:: state) to the top of the stack `physical` belongs to. `done`
// runs when it is completed, with its final status. Returns STATUS_PENDING.
NTSTATUS request_device_power(Device& physical, uint8_t minor_function, uint32_t device_state,
                              std::function<void(NTSTATUS status)> done);

}  // namespace corv::platform
