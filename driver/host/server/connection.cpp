#include "driver/host/server/connection.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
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

// How long a connection looks for the client's next request before it sleeps:
// a client streaming reads sends it within this time, and finding it without
// a sleep and wake-up roughly halves the round trip.
constexpr auto kNextRequestSpin = std::chrono::microseconds(50);

NTSTATUS send_simple(platform::Device& device, uint8_t major_function) {
  Request request;
  request.major_function = major_function;
  return platform::send_request(device, request);
}

// Buffers a connection keeps between requests so that a steady stream of reads
// does not allocate (and fault in) fresh pages for every frame. Larger ones
// are dropped after use rather than held by an idle connection.
constexpr std::size_t kKeptBufferBytes = 1u << 20;

void keep_buffer(std::vector<uint8_t>* kept, std::vector<uint8_t>&& used) {
  if (used.capacity() <= kKeptBufferBytes) *kept = std::move(used);
}

class Session {
 public:
  Session(int fd, const ConnectionContext& context) : fd_(fd), context_(context) {}

  // Each request's input lands in the request's system buffer and its direct
  // bytes in the caller buffer, read straight from the socket; the answer is
  // written from those buffers. No payload byte is copied in this process.
  void run() {
    for (;;) {
      uint8_t header_bytes[request_frame::kHeaderSize];
      constexpr std::size_t kLength = request_frame::kFrameLength.width;
      if (read_exact(fd_, header_bytes, kLength, context_.stop_fd, std::nullopt, kNextRequestSpin) != IoResult::kOk) {
        break;
      }
      if (!request_length_acceptable(load_le32(header_bytes))) {
        refuse();
        break;
      }
      if (read_exact(fd_, header_bytes + kLength, sizeof header_bytes - kLength, context_.stop_fd) != IoResult::kOk) {
        break;
      }
      RequestHeader header;
      if (!nt_success(decode_request_header(header_bytes, &header))) {
        refuse();
        break;
      }
      Request request;
      request.system_buffer = std::move(kept_system_);
      request.system_buffer.assign(std::max(header.input_length, header.output_capacity), 0);
      request.caller_buffer = std::move(kept_caller_);
      request.caller_buffer.resize(header.direct_length);
      if (read_exact(fd_, request.system_buffer.data(), header.input_length, context_.stop_fd) != IoResult::kOk ||
          read_exact(fd_, request.caller_buffer.data(), header.direct_length, context_.stop_fd) != IoResult::kOk) {
        break;
      }
      const bool answered = handle(header, request);
      keep_buffer(&kept_system_, std::move(request.system_buffer));
      keep_buffer(&kept_caller_, std::move(request.caller_buffer));
      if (!answered) break;
    }
    close_devices();
  }

 private:
  void refuse() { answer(AnswerHeader{STATUS_INVALID_PARAMETER, 0, 0, 0}, {}, {}); }

  bool answer(AnswerHeader header, std::span<const uint8_t> output, std::span<const uint8_t> direct) {
    header.output_length = static_cast<uint32_t>(output.size());
    header.direct_length = static_cast<uint32_t>(direct.size());
    uint8_t header_bytes[answer_frame::kHeaderSize];
    encode_answer_header(header, header_bytes);
    const std::span<const uint8_t> pieces[] = {header_bytes, output, direct};
    return write_gather(fd_, pieces, context_.stop_fd) == IoResult::kOk;
  }

  // Runs the request on its target and writes the answer; false when the
  // answer could not be written.
  bool handle(const RequestHeader& header, Request& request) {
    DeviceRef device;
    NTSTATUS status = resolve_target(*context_.kernel, context_.own_device_name, header.target, &device);
    if (nt_success(status)) status = open(device);
    if (!nt_success(status)) return answer(AnswerHeader{status, 0, 0, 0}, {}, {});

    request.major_function = platform::major::kDeviceControl;
    request.control_code = header.control_code;
    request.caller = platform::CallerState{platform::Irql::kPassive, false};
    request.caller_is_32bit = (header.flags & request_frame::kFlag32BitCaller) != 0;
    request.input_length = header.input_length;
    request.output_length = header.output_capacity;

    platform::call_driver(*device, request);
    wait(request);

    return answer(AnswerHeader{request.io_status.status, static_cast<uint32_t>(request.io_status.information), 0, 0},
                  platform::copied_output(request), request.caller_buffer);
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
  std::vector<uint8_t> kept_system_;
  std::vector<uint8_t> kept_caller_;
};

}  // namespace

void serve_connection(int fd, const ConnectionContext& context) {
  Session(fd, context).run();
  ::close(fd);
}

}  // namespace corv::host
