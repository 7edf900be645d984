#include "driver/host/server/connection.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <memory>
#include <vector>

#include "shared/control_client/control_frame.h"
#include "driver/host/server/target_resolver.h"
#include "shared/control_client/socket_io.h"
#include "driver/platform/io/device_control.h"
#include "shared/crypto/secure_clear.h"
#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "shared/log/log_line.h"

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

NTSTATUS send_simple(platform::Device& device, uint8_t major_function, const void* file_object) {
  Request request;
  request.major_function = major_function;
  request.file_object = file_object;
  return platform::send_request(device, request);
}

// Buffers a connection keeps between requests so that a steady stream of reads
// does not allocate (and fault in) fresh pages for every frame. Larger ones
// are dropped after use rather than held by an idle connection.
constexpr std::size_t kKeptBufferBytes = 1u << 20;

// A request's buffers grow by at most this much per step, each step once the
// previous one is filled [bytes].
constexpr std::size_t kGrowStep = 64u << 10;

// Zeros every byte the vector owns, its spare capacity included.
void wipe(std::vector<uint8_t>* buffer) {
  buffer->resize(buffer->capacity());
  secure_clear(buffer->data(), buffer->size());
  buffer->clear();
}

void keep_buffer(std::vector<uint8_t>* kept, std::vector<uint8_t>&& used) {
  if (used.capacity() <= kKeptBufferBytes) {
    *kept = std::move(used);
  } else {
    wipe(&used);
  }
}

void log_connection(const char* what) { log::linef(log::Priority::kWarning, "closed a connection: %s", what); }

class Session {
 public:
  Session(int fd, const ConnectionContext& context) : fd_(fd), context_(context) {}
  ~Session() {
    wipe(&kept_system_);
    wipe(&kept_caller_);
    if (context_.budget != nullptr) context_.budget->release(reserved_);
  }

  // Each request's input lands in the request's system buffer and its direct
  // bytes in the caller buffer, read straight from the socket; the answer is
  // written from those buffers. No payload byte is copied in this process.
  void run() {
    for (;;) {
      Request request;
      request.system_buffer = std::move(kept_system_);
      request.caller_buffer = std::move(kept_caller_);
      const bool go_on = serve_one(request);
      if (request.control_code == IOCTL_VDRIVE_MOUNT || !go_on) {
        // A mount record may carry a password.
        wipe(&request.system_buffer);
      }
      keep_buffer(&kept_system_, std::move(request.system_buffer));
      keep_buffer(&kept_caller_, std::move(request.caller_buffer));
      release_reserved();
      if (!go_on) break;
    }
    close_devices();
  }

 private:
  // Reads one frame into `request` and answers it; false when the connection
  // is to end.
  bool serve_one(Request& request) {
    uint8_t header_bytes[request_frame::kHeaderSize];
    constexpr std::size_t kLength = request_frame::kFrameLength.width;
    // An idle connection may wait for its next frame as long as it likes; from
    // the frame's first byte on, the whole frame must arrive in time.
    if (read_exact(fd_, header_bytes, 1, context_.stop_fd, std::nullopt, kNextRequestSpin) != IoResult::kOk) {
      return false;
    }
    const Deadline deadline = std::chrono::steady_clock::now() + context_.frame_deadline;
    if (!read_part(header_bytes + 1, kLength - 1, deadline)) return false;
    if (!request_length_acceptable(load_le32(header_bytes))) {
      refuse(STATUS_INVALID_PARAMETER);
      return false;
    }
    if (!read_part(header_bytes + kLength, sizeof header_bytes - kLength, deadline)) return false;
    RequestHeader header;
    if (!nt_success(decode_request_header(header_bytes, &header))) {
      refuse(STATUS_INVALID_PARAMETER);
      return false;
    }
    request.control_code = header.control_code;
    if (!read_growing(&request.system_buffer, header.input_length, deadline) ||
        !read_growing(&request.caller_buffer, header.direct_length, deadline)) {
      return false;
    }
    const std::size_t system_size = std::max(header.input_length, header.output_capacity);
    if (system_size > request.system_buffer.size()) {
      if (!reserve(system_size - request.system_buffer.size())) return false;
      request.system_buffer.resize(system_size, 0);
    }
    return handle(header, request);
  }

  // Reads `size` bytes before `deadline`; false (logged) when the connection
  // is to end.
  bool read_part(uint8_t* data, std::size_t size, Deadline deadline) {
    const IoResult result = read_exact(fd_, data, size, context_.stop_fd, deadline);
    if (result == IoResult::kTimedOut) log_connection("a started request frame was not completed in time");
    return result == IoResult::kOk;
  }

  // Reads `size` bytes into `buffer` (emptied first), growing it a step at a
  // time as the bytes arrive: it is never more than one step ahead of the
  // bytes received.
  bool read_growing(std::vector<uint8_t>* buffer, std::size_t size, Deadline deadline) {
    buffer->clear();
    while (buffer->size() < size) {
      const std::size_t at = buffer->size();
      const std::size_t step = std::min(size - at, kGrowStep);
      if (!reserve(step)) return false;
      buffer->resize(at + step);
      if (!read_part(buffer->data() + at, step, deadline)) return false;
    }
    return true;
  }

  // Takes `bytes` from the shared budget; when it is spent, answers the
  // request STATUS_INSUFFICIENT_RESOURCES and returns false.
  bool reserve(std::size_t bytes) {
    if (context_.budget == nullptr) return true;
    if (!context_.budget->reserve(bytes)) {
      log_connection("the daemon holds too many request bytes already");
      refuse(STATUS_INSUFFICIENT_RESOURCES);
      return false;
    }
    reserved_ += bytes;
    return true;
  }

  void release_reserved() {
    if (context_.budget != nullptr) context_.budget->release(reserved_);
    reserved_ = 0;
  }

 private:
  void refuse(NTSTATUS status) { answer(AnswerHeader{status, 0, 0, 0}, {}, {}); }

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
    // Each connection is one handle on the devices it opens.
    request.file_object = this;
    request.input_length = header.input_length;
    request.output_length = header.output_capacity;

    platform::call_driver(*device, request);
    wait(request);

    const std::span<const uint8_t> output = platform::copied_output(request);
    if (request.control_code == IOCTL_VDRIVE_MOUNT) {
      // A mount record may carry a password: what the answer does not carry
      // is wiped before the client hears back, not after, so a client that
      // has its answer can count on it being gone.
      secure_clear(request.system_buffer.data() + output.size(), request.system_buffer.size() - output.size());
    }
    return answer(AnswerHeader{request.io_status.status, static_cast<uint32_t>(request.io_status.information), 0, 0},
                  output, request.caller_buffer);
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
    NTSTATUS status = send_simple(*device, platform::major::kCreate, this);
    if (nt_success(status)) opened_.push_back(device);
    return status;
  }

  void close_devices() {
    for (const DeviceRef& device : opened_) {
      send_simple(*device, platform::major::kCleanup, this);
      send_simple(*device, platform::major::kClose, this);
    }
    opened_.clear();
  }

  int fd_;
  const ConnectionContext& context_;
  std::vector<DeviceRef> opened_;
  std::vector<uint8_t> kept_system_;
  std::vector<uint8_t> kept_caller_;
  uint64_t reserved_ = 0;  // bytes of the budget held for the current request
};

}  // namespace

bool BufferBudget::reserve(uint64_t bytes) {
  uint64_t used = used_.load();
  do {
    if (bytes > limit_ || used > limit_ - bytes) return false;
  } while (!used_.compare_exchange_weak(used, used + bytes));
  return true;
}

void serve_connection(int fd, const ConnectionContext& context) {
  Session(fd, context).run();
  ::close(fd);
}

}  // namespace corv::host
