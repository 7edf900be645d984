#pragma once
// Building and sending requests the way a sender inside the kernel does: a
// buffered device control request, a Plug and Play request preset the way the
// PnP manager presets them, sending and waiting, and passing a request down
// the stack while waiting for the lower layers' answer.
#include <cstdint>
#include <memory>
#include <span>

#include "driver/platform/io/device.h"
#include "driver/platform/io/request.h"

namespace corv::platform {

// A method-buffered device control request (internal device control when
// `internal`): the system buffer holds max(input, output_length) bytes with
// the input at its start. Sent from passive level.
std::unique_ptr<Request> build_device_control_request(uint32_t control_code, std::span<const uint8_t> input,
                                                      uint32_t output_length, bool internal = false);

// A Plug and Play request of the given minor function, with its status preset
// to STATUS_NOT_SUPPORTED: a layer that does not handle it completes it with
// its current status, and the sender then sees "not supported".
std::unique_ptr<Request> build_pnp_request(uint8_t minor_function);

// The output a sender gets back from a completed buffered request: the first
// min(Information, output_length) bytes of the system buffer; nothing when the
// status is an error (a warning such as STATUS_BUFFER_OVERFLOW still copies).
std::span<const uint8_t> copied_output(const Request& request);

// call_driver(device, request), then waits until the request is completed;
// returns its final status. REQUIRES: no on-complete callback.
NTSTATUS send_request(Device& device, Request& request);

// For a driver that owns `request` on `self`: passes it to `lower` and waits
// until the lower layers have completed it, then returns their status. The
// request is then owned by the caller again, which must complete it.
NTSTATUS forward_and_wait(Device& self, Device& lower, Request& request);

}  // namespace corv::platform
