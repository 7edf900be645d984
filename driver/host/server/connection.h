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
#include <atomic>
#include <string>

#include "driver/platform/kernel.h"

namespace corv::host {

struct ConnectionContext {
  platform::Kernel* kernel = nullptr;
  std::string own_device_name;  // the device behind target 0
  int stop_fd = -1;             // readable once the server stops
  const std::atomic<bool>* stopping = nullptr;
};

// Serves `fd` (non-blocking) until the connection ends, then closes it.
void serve_connection(int fd, const ConnectionContext& context);

}  // namespace corv::host
