/*
 * Helpers for senders and drivers that build requests and wait for their answers. The builders
 * preset the fields each kind of request needs. send_request and forward_and_wait both block until
 * completion; forward_and_wait does so by stopping the completion at the forwarding layer with a
 * completion routine.
 */
#include "driver/platform/io/device_control.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace corv::platform {

std::unique_ptr<Request> build_device_control_request(uint32_t control_code, std::span<const uint8_t> input,
                                                      uint32_t output_length, bool internal) {
  auto request = std::make_unique<Request>();
  request->major_function = internal ? major::kInternalDeviceControl : major::kDeviceControl;
  request->control_code = control_code;
  request->input_length = static_cast<uint32_t>(input.size());
  request->output_length = output_length;
  // The buffer is zero-filled to the larger size: with 8 bytes of input and output_length 32 it is
  // 32 bytes, with the input in the first 8 and zeros after.
  request->system_buffer.assign(std::max<std::size_t>(input.size(), output_length), 0);
  if (!input.empty()) std::memcpy(request->system_buffer.data(), input.data(), input.size());
  return request;
}

std::unique_ptr<Request> build_pnp_request(uint8_t minor_function) {
  auto request = std::make_unique<Request>();
  request->major_function = major::kPnp;
  request->minor_function = minor_function;
  request->io_status.status = STATUS_NOT_SUPPORTED;
  return request;
}

std::span<const uint8_t> copied_output(const Request& request) {
  // Severity "error" is the top two bits set; warnings and successes copy.
  if ((request.io_status.status >> 30) == 3) return {};
  // Clamped twice: Information 100 with output_length 64 gives 64 bytes, and the result is never
  // more than the buffer holds.
  uint64_t count = std::min<uint64_t>(request.io_status.information, request.output_length);
  count = std::min<uint64_t>(count, request.system_buffer.size());
  return std::span<const uint8_t>(request.system_buffer.data(), static_cast<std::size_t>(count));
}

NTSTATUS send_request(Device& device, Request& request) {
  call_driver(device, request);
  wait_for_completion(request);
  return request.io_status.status;
}

NTSTATUS forward_and_wait(Device& self, Device& lower, Request& request) {
  struct Signal {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  } signal;
  // Returning STATUS_MORE_PROCESSING_REQUIRED stops the completion at this layer, so the request
  // comes back to the caller uncompleted; signal lives on this frame, which the wait below keeps
  // alive until done is set.
  request.set_completion_routine(&self, [&signal](Device*, Request&) {
    std::lock_guard<std::mutex> lock(signal.mutex);
    signal.done = true;
    signal.cv.notify_all();
    return STATUS_MORE_PROCESSING_REQUIRED;
  });
  call_driver(lower, request);
  std::unique_lock<std::mutex> lock(signal.mutex);
  signal.cv.wait(lock, [&] { return signal.done; });
  return request.io_status.status;
}

}  // namespace corv::platform
