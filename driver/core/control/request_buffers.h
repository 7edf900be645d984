#pragma once
// Views of a method-buffered control request's system buffer and the one way
// control requests are answered here.
//
// The input and the output share the system buffer: a handler reads every
// input field it needs before it writes the first output byte. The views are
// clipped to the bytes the buffer really holds, so a request whose lengths
// claim more than it carries can never be read or written past its end.
#include <algorithm>
#include <cstdint>
#include <span>

#include "driver/platform/io/request.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

inline std::span<const uint8_t> request_input(const corv::platform::Request& request) {
  const std::size_t n = std::min<std::size_t>(request.input_length, request.system_buffer.size());
  return {request.system_buffer.data(), n};
}

inline std::span<uint8_t> request_output(corv::platform::Request& request) {
  const std::size_t n = std::min<std::size_t>(request.output_length, request.system_buffer.size());
  return {request.system_buffer.data(), n};
}

// Completes the request with `status` and `information` and returns `status`.
inline corv::NTSTATUS finish_request(corv::platform::Request& request, corv::NTSTATUS status,
                                     uint64_t information = 0) {
  corv::platform::complete_request(request, status, information);
  return status;
}

}  // namespace ondrel
