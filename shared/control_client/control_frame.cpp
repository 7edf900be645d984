/*
 * Converts the control frames between their byte form and the frame structs. The header decoders
 * check that the first field lies within the bound and that it equals the counted header plus the
 * variable lengths. For requests, they also check that the whole frame plus the requested output
 * capacity stays under kMaxRequestBytes. The body decoders prepend a length field equal to the
 * body size and run the same header checks before copying the input or output bytes and the direct
 * bytes out of the body. The encoders write the header and then append the two variable byte runs
 * in order.
 */
#include "shared/control_client/control_frame.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "shared/records/endian.h"

namespace corv::host {
namespace {

void append(std::vector<uint8_t>* out, const std::vector<uint8_t>& bytes) {
  out->insert(out->end(), bytes.begin(), bytes.end());
}

static_assert(request_frame::kFrameLength.width == answer_frame::kFrameLength.width);
constexpr std::size_t kLengthWidth = request_frame::kFrameLength.width;

// Reads a little-endian u32 at the field's offset; every header field is 4 bytes wide, so the
// width is not consulted.
uint32_t field(std::span<const uint8_t> bytes, FieldSpec at) { return load_le32(bytes.data() + at.offset); }

// A whole header rebuilt from a frame body (the bytes after the length field),
// for the decoders that are handed the body in one piece. False when the body
// is shorter than the rest of the header.
template <std::size_t N>
bool header_of_body(std::span<const uint8_t> body, std::array<uint8_t, N>* header) {
  // The upper limit keeps the body size representable in the u32 length field; a body shorter than
  // the counted header has no complete header to rebuild.
  if (body.size() < N - kLengthWidth || body.size() > UINT32_MAX) return false;
  store_le32(header->data(), static_cast<uint32_t>(body.size()));
  // Only the counted header fields are copied; the variable bytes stay in the body, where the
  // decoders read them later.
  std::copy_n(body.begin(), N - kLengthWidth, header->begin() + kLengthWidth);
  return true;
}

}  // namespace

// A request's frame length counts at least the 24 header bytes after it. For the upper limit, 4 +
// frame length may be at most 16 MiB, so the largest accepted value is 16 MiB − 4.
bool request_length_acceptable(uint32_t frame_length) {
  return frame_length >= request_frame::kCountedHeader &&
         uint64_t(frame_length) + request_frame::kFrameLength.width <= kMaxRequestBytes;
}

NTSTATUS decode_request_header(std::span<const uint8_t, request_frame::kHeaderSize> bytes, RequestHeader* header) {
  namespace R = request_frame;
  const uint32_t frame_length = field(bytes, R::kFrameLength);
  if (!request_length_acceptable(frame_length)) return STATUS_INVALID_PARAMETER;
  // The lengths are widened to 64 bits so the sum below cannot wrap; for example, n = 0xFFFFFFF0
  // with m = 0x28 would sum to a small 32-bit value.
  const uint64_t input_length = field(bytes, R::kInputLength);
  const uint64_t output_capacity = field(bytes, R::kOutputCapacity);
  const uint64_t direct_length = field(bytes, R::kDirectLength);
  // Exact equality: neither missing nor extra bytes are allowed. Since the frame length has
  // already been bounded, n and m also fit in u32.
  if (R::kCountedHeader + input_length + direct_length != frame_length) return STATUS_INVALID_PARAMETER;
  // The output capacity counts because the daemon holds a buffer of that size. For example, a
  // frame length of 24 with a capacity of 16 MiB gives 4 + 24 + 16 MiB, which is over the bound,
  // so the request is refused.
  if (kLengthWidth + frame_length + output_capacity > kMaxRequestBytes) return STATUS_INVALID_PARAMETER;
  header->control_code = field(bytes, R::kControlCode);
  header->flags = field(bytes, R::kFlags);
  header->target = field(bytes, R::kTarget);
  header->input_length = static_cast<uint32_t>(input_length);
  header->output_capacity = static_cast<uint32_t>(output_capacity);
  header->direct_length = static_cast<uint32_t>(direct_length);
  return STATUS_SUCCESS;
}

NTSTATUS decode_request_body(std::span<const uint8_t> body, RequestFrame* frame) {
  std::array<uint8_t, request_frame::kHeaderSize> bytes;
  RequestHeader header;
  if (!header_of_body(body, &bytes)) return STATUS_INVALID_PARAMETER;
  const NTSTATUS status = decode_request_header(bytes, &header);
  if (!nt_success(status)) return status;
  frame->control_code = header.control_code;
  frame->flags = header.flags;
  frame->target = header.target;
  frame->output_capacity = header.output_capacity;
  // The body size equals the frame length, which the header check tied to 24 + n + m, so both
  // copied ranges lie within the body.
  const uint8_t* input = body.data() + request_frame::kCountedHeader;
  frame->input.assign(input, input + header.input_length);
  const uint8_t* direct = input + header.input_length;
  frame->direct.assign(direct, direct + header.direct_length);
  return STATUS_SUCCESS;
}

void encode_answer_header(const AnswerHeader& header, std::span<uint8_t, answer_frame::kHeaderSize> bytes) {
  namespace A = answer_frame;
  // The sum is formed in 64 bits and then stored as a u32; no bound is checked here.
  store_le32(bytes.data() + A::kFrameLength.offset,
             static_cast<uint32_t>(A::kCountedHeader + uint64_t(header.output_length) + header.direct_length));
  store_le32(bytes.data() + A::kStatus.offset, header.status);
  store_le32(bytes.data() + A::kInformation.offset, header.information);
  store_le32(bytes.data() + A::kOutputLength.offset, header.output_length);
  store_le32(bytes.data() + A::kDirectLength.offset, header.direct_length);
}

std::vector<uint8_t> encode_answer(const AnswerFrame& answer) {
  std::vector<uint8_t> out(answer_frame::kHeaderSize);
  encode_answer_header(AnswerHeader{answer.status, answer.information, static_cast<uint32_t>(answer.output.size()),
                                    static_cast<uint32_t>(answer.direct.size())},
                       std::span<uint8_t, answer_frame::kHeaderSize>(out.data(), answer_frame::kHeaderSize));
  append(&out, answer.output);
  append(&out, answer.direct);
  return out;
}

void encode_request_header(const RequestFrame& frame, std::span<uint8_t, request_frame::kHeaderSize> bytes) {
  namespace R = request_frame;
  // The frame length counts everything after its own field: 24 + n + m.
  store_le32(bytes.data() + R::kFrameLength.offset,
             static_cast<uint32_t>(R::kCountedHeader + frame.input.size() + frame.direct.size()));
  store_le32(bytes.data() + R::kControlCode.offset, frame.control_code);
  store_le32(bytes.data() + R::kFlags.offset, frame.flags);
  store_le32(bytes.data() + R::kTarget.offset, frame.target);
  store_le32(bytes.data() + R::kInputLength.offset, static_cast<uint32_t>(frame.input.size()));
  store_le32(bytes.data() + R::kOutputCapacity.offset, frame.output_capacity);
  store_le32(bytes.data() + R::kDirectLength.offset, static_cast<uint32_t>(frame.direct.size()));
}

std::vector<uint8_t> encode_request(const RequestFrame& frame) {
  std::vector<uint8_t> out(request_frame::kHeaderSize);
  encode_request_header(frame, std::span<uint8_t, request_frame::kHeaderSize>(out.data(), request_frame::kHeaderSize));
  append(&out, frame.input);
  append(&out, frame.direct);
  return out;
}

bool answer_length_acceptable(uint32_t frame_length) {
  // For answers, 4 + frame length may be at most 16 MiB + 20, which allows frame length up to 16
  // MiB + 16. Because frame length = 16 + k + m', this means k + m' can be at most 16 MiB.
  return frame_length >= answer_frame::kCountedHeader &&
         uint64_t(frame_length) + answer_frame::kFrameLength.width <= kMaxAnswerBytes + answer_frame::kHeaderSize;
}

bool decode_answer_header(std::span<const uint8_t, answer_frame::kHeaderSize> bytes, AnswerHeader* header) {
  namespace A = answer_frame;
  const uint32_t frame_length = field(bytes, A::kFrameLength);
  if (!answer_length_acceptable(frame_length)) return false;
  const uint64_t output_length = field(bytes, A::kOutputLength);
  const uint64_t direct_length = field(bytes, A::kDirectLength);
  // Same exact-sum rule as for requests, so the output and direct runs exactly fill the frame.
  if (A::kCountedHeader + output_length + direct_length != frame_length) return false;
  header->status = field(bytes, A::kStatus);
  header->information = field(bytes, A::kInformation);
  header->output_length = static_cast<uint32_t>(output_length);
  header->direct_length = static_cast<uint32_t>(direct_length);
  return true;
}

bool decode_answer_body(std::span<const uint8_t> body, AnswerFrame* answer) {
  std::array<uint8_t, answer_frame::kHeaderSize> bytes;
  AnswerHeader header;
  // The rebuilt header is decoded only if the body held the whole counted header.
  if (!header_of_body(body, &bytes) || !decode_answer_header(bytes, &header)) return false;
  answer->status = header.status;
  answer->information = header.information;
  // As with requests, the equality check places both copied runs inside the body.
  const uint8_t* output = body.data() + answer_frame::kCountedHeader;
  answer->output.assign(output, output + header.output_length);
  const uint8_t* direct = output + header.output_length;
  answer->direct.assign(direct, direct + header.direct_length);
  return true;
}

}  // namespace corv::host
