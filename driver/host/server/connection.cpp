#include "driver/host/server/connection.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/host/frame/control_frame.h"
#include "driver/host/server/target_resolver.h"
#include "driver/host/socket/socket_io.h"
#include "driver/platform/io/device_control.h"
#include "shared/records/endian.h"

namespace corv::host {
namespace {

using platform::DeviceRef;
using platform::Request;

// How often a thread waiting for a pending request looks at its client and at
// the server's stop flag.
constexpr auto kPendingPoll = std::chrono::milliseconds(50);

NTSTATUS send_simple(platform::Device& device, uint8_t major_function) {
  Request request;
  request.major_function = major_function;
  return platform::send_request(device, request);
}

class Session {
 public:
  Session(int fd, const ConnectionContext& context) : fd_(fd), context_(context) {}

  void run() {
    for (;;) {
      uint8_t length_field[request_frame::kFrameLength.width];
      if (read_exact(fd_, length_field, sizeof length_field, context_.stop_fd) != IoResult::kOk) break;
      const uint32_t frame_length = load_le32(length_field);
      if (!request_length_acceptable(frame_length)) {
        refuse();
        break;
      }
      std::vector<uint8_t> body(frame_length);
      if (read_exact(fd_, body.data(), body.size(), context_.stop_fd) != IoResult::kOk) break;
      RequestFrame frame;
      if (!nt_success(decode_request_body(body, &frame))) {
        refuse();
        break;
      }
      body = {};
      if (!answer(handle(frame))) break;
    }
    close_devices();
  }

 private:
  void refuse() {
    AnswerFrame invalid;
    invalid.status = STATUS_INVALID_PARAMETER;
    answer(invalid);
  }

  bool answer(const AnswerFrame& frame) {
    std::vector<uint8_t> bytes = encode_answer(frame);
    return write_exact(fd_, bytes.data(), bytes.size(), context_.stop_fd) == IoResult::kOk;
  }

  AnswerFrame handle(RequestFrame& frame) {
    AnswerFrame result;
    DeviceRef device;
    result.status = resolve_target(*context_.kernel, context_.own_device_name, frame.target, &device);
    if (!nt_success(result.status)) return result;
    result.status = open(device);
    if (!nt_success(result.status)) return result;

    Request request;
    request.major_function = platform::major::kDeviceControl;
    request.control_code = frame.control_code;
    request.caller = platform::CallerState{platform::Irql::kPassive, false};
    request.caller_is_32bit = (frame.flags & request_frame::kFlag32BitCaller) != 0;
    request.input_length = static_cast<uint32_t>(frame.input.size());
    request.output_length = frame.output_capacity;
    request.system_buffer.assign(std::max<std::size_t>(frame.input.size(), frame.output_capacity), 0);
    if (!frame.input.empty()) std::memcpy(request.system_buffer.data(), frame.input.data(), frame.input.size());
    frame.input = {};
    request.caller_buffer = std::move(frame.direct);

    platform::call_driver(*device, request);
    wait(request);

    result.status = request.io_status.status;
    result.information = static_cast<uint32_t>(request.io_status.information);
    std::span<const uint8_t> output = platform::copied_output(request);
    result.output.assign(output.begin(), output.end());
    result.direct = std::move(request.caller_buffer);
    return result;
  }

  // Waits for the request; cancels it once when the client hangs up or the
  // server stops, and still waits for its completion then.
  void wait(Request& request) {
    bool cancelled = false;
    while (!platform::wait_for_completion(request, kPendingPoll)) {
      if (!cancelled && (context_.stopping->load() || peer_hung_up(fd_))) {
        platform::cancel_request(request);
        cancelled = true;
      }
    }
  }

  NTSTATUS open(const DeviceRef& device) {
    if (std::find(opened_.begin(), opened_.end(), device) != opened_.end()) return STATUS_SUCCESS;
    NTSTATUS status = send_simple(*device, platform::major::kCreate);
    if (nt_success(status)) opened_.push_back(device);
    return status;
  }

  void close_devices() {
    for (const DeviceRef& device : opened_) {
      send_simple(*device, platform::major::kCleanup);
      send_simple(*device, platform::major::kClose);
    }
    opened_.clear();
  }

  int fd_;
  const ConnectionContext& context_;
  std::vector<DeviceRef> opened_;
};

}  // namespace

void serve_connection(int fd, const ConnectionContext& context) {
  Session(fd, context).run();
  ::close(fd);
}

}  // namespace corv::host
