// The frames of the control sockets, both directions: the daemon decodes
// request frames from any local client, the client decodes answer frames from
// the daemon. The first input byte picks the direction.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "shared/control_client/control_frame.h"
#include "shared/records/endian.h"

using namespace corv::host;

namespace {

void request(std::span<const uint8_t> bytes) {
  if (bytes.size() < request_frame::kHeaderSize) return;
  const uint32_t frame_length = corv::load_le32(bytes.data());
  if (!request_length_acceptable(frame_length)) return;
  RequestHeader header;
  (void)decode_request_header(bytes.first<request_frame::kHeaderSize>(), &header);
  // The body as the server reads it: the frame length's bytes after the field.
  const std::size_t body = std::min<std::size_t>(frame_length, bytes.size() - 4);
  RequestFrame frame;
  if (decode_request_body(bytes.subspan(4, body), &frame) == corv::STATUS_SUCCESS) {
    // What the client would have sent for it must decode to the same frame.
    const auto again = encode_request(frame);
    RequestFrame second;
    if (decode_request_body(std::span<const uint8_t>(again).subspan(4), &second) != corv::STATUS_SUCCESS ||
        second.input != frame.input || second.direct != frame.direct || second.target != frame.target) {
      __builtin_trap();
    }
  }
}

void answer(std::span<const uint8_t> bytes) {
  if (bytes.size() < answer_frame::kHeaderSize) return;
  const uint32_t frame_length = corv::load_le32(bytes.data());
  if (!answer_length_acceptable(frame_length)) return;
  AnswerHeader header;
  (void)decode_answer_header(bytes.first<answer_frame::kHeaderSize>(), &header);
  const std::size_t body = std::min<std::size_t>(frame_length, bytes.size() - 4);
  AnswerFrame frame;
  if (decode_answer_body(bytes.subspan(4, body), &frame)) {
    const auto again = encode_answer(frame);
    AnswerFrame second;
    if (!decode_answer_body(std::span<const uint8_t>(again).subspan(4), &second) || second.output != frame.output ||
        second.direct != frame.direct || second.status != frame.status) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  if (data[0] & 1) {
    answer(bytes);
  } else {
    request(bytes);
  }
  return 0;
}
