/*
 * Records reported power states and sends device power requests to the top of a stack, passing the
 * final status to a callback.
 */
#include "driver/platform/io/power.h"

#include <memory>

namespace corv::platform {

uint32_t set_power_state(Device& device, PowerType type, uint32_t state) {
  uint32_t before = type == PowerType::kSystem ? device.reported_system_power() : device.reported_device_power();
  device.record_power(type, state);
  return before;
}

NTSTATUS request_device_power(Device& physical, uint8_t minor_function, uint32_t device_state,
                              std::function<void(NTSTATUS status)> done) {
  auto* request = new Request();
  request->major_function = major::kPower;
  request->minor_function = minor_function;
  request->power_type = PowerType::kDevice;
  request->power_state = device_state;
  request->io_status.status = STATUS_NOT_SUPPORTED;
  // The request lives on the heap until this callback takes ownership and frees it after done has
  // run. call_driver's result is not used, and the caller always gets STATUS_PENDING.
  request->set_on_complete([done = std::move(done)](Request& completed) {
    std::unique_ptr<Request> owned(&completed);
    if (done) done(completed.io_status.status);
  });
  DeviceRef top = attached_top(physical);
  call_driver(*top, *request);
  return STATUS_PENDING;
}

}  // namespace corv::platform
