/*
 * Encodes and decodes the control frames. Each frame is a little-endian u32 length counting the
 * bytes after it, a header of u32 fields, then the input or output bytes followed by the direct
 * bytes. A reader reads the length field, checks it with request_length_acceptable or
 * answer_length_acceptable, reads that many bytes and passes them to decode_request_body or
 * decode_answer_body. These check that the header's lengths add up to the body size before
 * copying.
 */
#include "driver/host/frame/control_frame.h"

#include <cstdint>

#include "shared/records/endian.h"

namespace corv::host {
namespace {

void append(std::vector<uint8_t>* out, const std::vector<uint8_t>& bytes) {
  out->insert(out->end(), bytes.begin(), bytes.end());
}

// body_field subtracts the request's length width for answer frames too, which this assertion
// keeps correct.
static_assert(request_frame::kFrameLength.width == answer_frame::kFrameLength.width);

// A u32 field of a frame read from its body (the bytes after the length field).
// REQUIRES: the field lies inside the body.
uint32_t body_field(std::span<const uint8_t> body, FieldSpec field) {
  // Field offsets count from the frame start, and the body starts after the length field. For
  // example, a field at offset 8 after a 4-byte length field lies at body index 4.
  return load_le32(body.data() + (field.offset - request_frame::kFrameLength.width));
}

}  // namespace

bool request_length_acceptable(uint32_t frame_length) {
  // A frame must hold at least its counted header. The 64-bit sum keeps a length near UINT32_MAX
  // from wrapping before the comparison.
  return frame_length >= request_frame::kCountedHeader &&
         uint64_t(frame_length) + request_frame::kFrameLength.width <= kMaxRequestBytes;
}

NTSTATUS decode_request_body(std::span<const uint8_t> body, RequestFrame* frame) {
  namespace R = request_frame;
  // This size check comes first, so the header fields read below lie inside the body.
  if (body.size() > UINT32_MAX || !request_length_acceptable(static_cast<uint32_t>(body.size()))) {
    return STATUS_INVALID_PARAMETER;
  }
  // The lengths are widened to 64 bits so the sums below cannot wrap; for example, an input of
  // 0xFFFFFFFF plus a direct length of 1 would wrap in 32 bits.
  const uint64_t input_length = body_field(body, R::kInputLength);
  const uint64_t output_capacity = body_field(body, R::kOutputCapacity);
  const uint64_t direct_length = body_field(body, R::kDirectLength);
  // The counted header plus the input and direct bytes must equal the body exactly; any extra or
  // missing byte rejects the frame.
  if (R::kCountedHeader + input_length + direct_length != body.size()) return STATUS_INVALID_PARAMETER;
  // The whole frame, plus the output room it asks for, must fit in kMaxRequestBytes.
  if (R::kFrameLength.width + body.size() + output_capacity > kMaxRequestBytes) return STATUS_INVALID_PARAMETER;
  frame->control_code = body_field(body, R::kControlCode);
  frame->flags = body_field(body, R::kFlags);
  frame->target = body_field(body, R::kTarget);
  frame->output_capacity = static_cast<uint32_t>(output_capacity);
  const uint8_t* input = body.data() + R::kCountedHeader;
  frame->input.assign(input, input + input_length);
  frame->direct.assign(input + input_length, input + input_length + direct_length);
  return STATUS_SUCCESS;
}

std::vector<uint8_t> encode_answer(const AnswerFrame& answer) {
  namespace A = answer_frame;
  std::vector<uint8_t> out(A::kHeaderSize);
  // The length field counts everything after itself: the counted header, the output bytes and the
  // direct bytes.
  store_le32(out.data() + A::kFrameLength.offset,
             static_cast<uint32_t>(A::kCountedHeader + answer.output.size() + answer.direct.size()));
  store_le32(out.data() + A::kStatus.offset, answer.status);
  store_le32(out.data() + A::kInformation.offset, answer.information);
  store_le32(out.data() + A::kOutputLength.offset, static_cast<uint32_t>(answer.output.size()));
  store_le32(out.data() + A::kDirectLength.offset, static_cast<uint32_t>(answer.direct.size()));
  append(&out, answer.output);
  append(&out, answer.direct);
  return out;
}

std::vector<uint8_t> encode_request(const RequestFrame& frame) {
  namespace R = request_frame;
  std::vector<uint8_t> out(R::kHeaderSize);
  store_le32(out.data() + R::kFrameLength.offset,
             static_cast<uint32_t>(R::kCountedHeader + frame.input.size() + frame.direct.size()));
  store_le32(out.data() + R::kControlCode.offset, frame.control_code);
  store_le32(out.data() + R::kFlags.offset, frame.flags);
  store_le32(out.data() + R::kTarget.offset, frame.target);
  store_le32(out.data() + R::kInputLength.offset, static_cast<uint32_t>(frame.input.size()));
  store_le32(out.data() + R::kOutputCapacity.offset, frame.output_capacity);
  store_le32(out.data() + R::kDirectLength.offset, static_cast<uint32_t>(frame.direct.size()));
  append(&out, frame.input);
  append(&out, frame.direct);
  return out;
}

bool answer_length_acceptable(uint32_t frame_length) {
  return frame_length >= answer_frame::kCountedHeader &&
         uint64_t(frame_length) + answer_frame::kFrameLength.width <= kMaxAnswerBytes + answer_frame::kHeaderSize;
}

bool decode_answer_body(std::span<const uint8_t> body, AnswerFrame* answer) {
  namespace A = answer_frame;
  // Only the counted header is checked here; the equality test below then rejects any body whose
  // declared lengths do not match its size.
  if (body.size() < A::kCountedHeader) return false;
  const uint64_t output_length = body_field(body, A::kOutputLength);
  const uint64_t direct_length = body_field(body, A::kDirectLength);
  if (A::kCountedHeader + output_length + direct_length != body.size()) return false;
  answer->status = body_field(body, A::kStatus);
  answer->information = body_field(body, A::kInformation);
  const uint8_t* output = body.data() + A::kCountedHeader;
  answer->output.assign(output, output + output_length);
  answer->direct.assign(output + output_length, output + output_length + direct_length);
  return true;
}

}  // namespace corv::host
