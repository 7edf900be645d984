/*
 * Checks the control frame codec. The encoders put a little-endian u32 length of the following
 * bytes before a fixed header and the variable data, and the decoders take only the body after
 * that length. The request decoder rejects length fields that disagree with the body, sums that
 * wrap, and requests whose frame plus output capacity exceed 16 MiB. The answer decoder returns
 * false when its output and direct lengths disagree with the bytes present.
 */
#include "shared/control_client/control_frame.h"

#include <gtest/gtest.h>

#include <span>

#include "shared/records/endian.h"

namespace corv::host {
namespace {

// Drops the 4-byte length prefix, since the decoders take only the body.
std::span<const uint8_t> body_of(const std::vector<uint8_t>& frame) { return std::span(frame).subspan(4); }

TEST(ControlFrame, RequestBytesAndRoundTrip) {
  RequestFrame frame;
  frame.control_code = 0x80000888;
  frame.flags = request_frame::kFlag32BitCaller;
  frame.target = 0x10002;
  frame.output_capacity = 64;
  frame.input = {0xAA, 0xBB};
  frame.direct = {1, 2, 3};
  const std::vector<uint8_t> bytes = encode_request(frame);
  // The six u32 header fields are 24 bytes; with 2 input bytes and 3 direct bytes that makes 29.
  // The prefix does not count itself, so the vector holds 33 bytes. Target 0x10002 is stored as 2,
  // 0, 1, 0.
  const std::vector<uint8_t> expected = {
      29,   0,    0,    0,     // frame length: 24 + 2 + 3
      0x88, 0x08, 0x00, 0x80,  // control code
      1,    0,    0,    0,     // flags
      2,    0,    1,    0,     // target
      2,    0,    0,    0,     // input length
      64,   0,    0,    0,     // output capacity
      3,    0,    0,    0,     // direct length
      0xAA, 0xBB, 1,    2,    3};
  EXPECT_EQ(bytes, expected);
  RequestFrame back;
  ASSERT_EQ(decode_request_body(body_of(bytes), &back), STATUS_SUCCESS);
  EXPECT_EQ(back.control_code, frame.control_code);
  EXPECT_EQ(back.flags, frame.flags);
  EXPECT_EQ(back.target, frame.target);
  EXPECT_EQ(back.output_capacity, 64u);
  EXPECT_EQ(back.input, frame.input);
  EXPECT_EQ(back.direct, frame.direct);
}

TEST(ControlFrame, RequestsWhoseLengthsLieOrAreTooLargeAreInvalid) {
  RequestFrame frame;
  frame.input = {1, 2, 3, 4};
  const std::vector<uint8_t> good = encode_request(frame);
  struct Case {
    const char* what;
    // Offset of the u32 within the whole frame, the length prefix included.
    std::size_t field;  // offset of the u32 to change
    uint32_t value;
  } cases[] = {
      {"input longer than the frame", request_frame::kInputLength.offset, 5},
      {"input shorter than the frame", request_frame::kInputLength.offset, 3},
      {"direct bytes that are not there", request_frame::kDirectLength.offset, 1},
      {"input length that wraps with direct", request_frame::kInputLength.offset, 0xFFFFFFFF},
      {"output capacity past 16 MiB", request_frame::kOutputCapacity.offset, 16u << 20},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    store_le32(bad.data() + c.field, c.value);
    RequestFrame out;
    EXPECT_EQ(decode_request_body(body_of(bad), &out), STATUS_INVALID_PARAMETER) << c.what;
  }
  RequestFrame out;
  // A 20-byte body is shorter than the 24-byte header.
  EXPECT_EQ(decode_request_body(std::span(good).subspan(4, 20), &out), STATUS_INVALID_PARAMETER) << "short header";
  // The largest frame, with what it may ask for, is exactly 16 MiB.
  EXPECT_TRUE(request_length_acceptable((16u << 20) - 4));
  // A body of (16 MiB - 4) bytes plus its 4-byte prefix is exactly 16 MiB; one byte more is
  // refused. 23 is one byte short of the header.
  EXPECT_FALSE(request_length_acceptable((16u << 20) - 3));
  EXPECT_FALSE(request_length_acceptable(23));
  std::vector<uint8_t> full = good;
  // good is 32 bytes (4 prefix, 24 header, 4 input), so a capacity of 16 MiB - 32 brings the total
  // to exactly 16 MiB. The next line adds one byte and must fail.
  store_le32(full.data() + request_frame::kOutputCapacity.offset, (16u << 20) - uint32_t(good.size()));
  EXPECT_EQ(decode_request_body(body_of(full), &out), STATUS_SUCCESS);
  store_le32(full.data() + request_frame::kOutputCapacity.offset, (16u << 20) - uint32_t(good.size()) + 1);
  EXPECT_EQ(decode_request_body(body_of(full), &out), STATUS_INVALID_PARAMETER);
}

TEST(ControlFrame, AnswerBytesAndChecks) {
  AnswerFrame answer;
  answer.status = STATUS_BUFFER_TOO_SMALL;
  answer.information = 0x11223344;
  answer.output = {9};
  answer.direct = {7, 8};
  const std::vector<uint8_t> bytes = encode_answer(answer);
  // Length 19 is the 16-byte header (status, information, output length, direct length) plus 1
  // output byte and 2 direct bytes; every field is little-endian.
  const std::vector<uint8_t> expected = {19, 0, 0, 0, 0x23, 0, 0, 0xC0, 0x44, 0x33, 0x22, 0x11,
                                         1,  0, 0, 0, 2,    0, 0, 0,    9,    7,    8};
  EXPECT_EQ(bytes, expected);
  AnswerFrame back;
  ASSERT_TRUE(decode_answer_body(body_of(bytes), &back));
  EXPECT_EQ(back.status, answer.status);
  EXPECT_EQ(back.information, answer.information);
  EXPECT_EQ(back.output, answer.output);
  EXPECT_EQ(back.direct, answer.direct);
  std::vector<uint8_t> lying = bytes;
  // With output length 2, the output takes the first direct byte, leaving 1 byte where 2 are
  // declared.
  store_le32(lying.data() + answer_frame::kOutputLength.offset, 2);
  EXPECT_FALSE(decode_answer_body(body_of(lying), &back));
}

}  // namespace
}  // namespace corv::host
