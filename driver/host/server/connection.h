#pragma once
// One client connection of a control socket: reads request frames, hands each
// to the device its target names as a device control request, and writes the
// answers back in order, until the client closes, sends a malformed frame
// (answered with STATUS_INVALID_PARAMETER, then closed) or the server stops.
//
// Devices: the first request for a device opens it (a create request; its
// failure is the answer); when the connection ends, every device it opened
// gets cleanup and close. A request still pending when the client hangs up or
// the server stops is cancelled, and the connection waits for its completion.
//
// Resources a client can make the daemon hold:
//   - a request's buffers grow as its bytes arrive (never to the length a
//     header announces before the bytes are there);
//   - a started frame must be complete within ConnectionLimits::frame_deadline,
//     else the connection is closed;
//   - the bytes of the requests being read and run on all connections together
//     stay within ConnectionLimits::max_buffered_bytes (a BufferBudget); a
//     request that would pass it is answered STATUS_INSUFFICIENT_RESOURCES and
//     its connection closed.
// A mount record carries a UIF password: the request buffers are wiped after
// every mount request and when the connection ends.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/platform/kernel.h"

namespace corv::host {

struct ConnectionLimits {
  std::size_t max_connections = 64;              // per server, both sockets together
  uint64_t max_buffered_bytes = 128ull << 20;    // bytes, all connections together
  std::chrono::milliseconds frame_deadline{30000};  // from a frame's first byte to its last
};

// Bytes reserved for request buffers across connections; safe for concurrent use.
class BufferBudget {
 public:
  explicit BufferBudget(uint64_t limit) : limit_(limit) {}
  // Reserves `bytes`; false (nothing reserved) when the limit would be passed.
  bool reserve(uint64_t bytes);
  void release(uint64_t bytes) { used_.fetch_sub(bytes); }
  uint64_t used() const { return used_.load(); }

 private:
  const uint64_t limit_;
  std::atomic<uint64_t> used_{0};
};

struct ConnectionContext {
  platform::Kernel* kernel = nullptr;
  std::string own_device_name;  // the device behind target 0
  int stop_fd = -1;             // readable once the server stops
  const std::atomic<bool>* stopping = nullptr;
  BufferBudget* budget = nullptr;
  std::chrono::milliseconds frame_deadline{30000};
};

// Serves `fd` (non-blocking) until the connection ends, then closes it.
void serve_connection(int fd, const ConnectionContext& context);

}  // namespace corv::host
