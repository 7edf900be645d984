#pragma once
// The frames of the control sockets. Every integer is a little-endian u32.
//
// Request: frame length (bytes after this field), control code, flags (bit 0:
// the caller is a 32-bit process), target, input length n, output capacity,
// direct length m, then the n input bytes, then the m bytes of the caller's
// data buffer (the data-out content of a direct pass-through; 0 bytes
// otherwise). Frame length = 24 + n + m.
//
// target: 0 = the device of the socket itself; 1..26 = the drive behind letter
// A..Z; 0x10000 + n = the drive behind "\Device\CdRom<n>".
//
// Answer: frame length, status (NTSTATUS), information, output length k,
// direct length m', then the k output bytes, then the m' bytes of the caller's
// data buffer after the command. Frame length = 16 + k + m'.
//
// A request whose lengths disagree with each other, or that makes the daemon
// hold more than kMaxRequestBytes (the whole frame plus the output capacity it
// asks for), is answered with STATUS_INVALID_PARAMETER and its connection
// closed.
#include <cstdint>
#include <span>
#include <vector>

#include "shared/records/layout.h"
#include "shared/records/ntstatus.h"

namespace corv::host {

namespace request_frame {
inline constexpr FieldSpec kFrameLength{0, 4};
inline constexpr FieldSpec kControlCode{4, 4};
inline constexpr FieldSpec kFlags{8, 4};
inline constexpr FieldSpec kTarget{12, 4};
inline constexpr FieldSpec kInputLength{16, 4};
inline constexpr FieldSpec kOutputCapacity{20, 4};
inline constexpr FieldSpec kDirectLength{24, 4};
inline constexpr std::size_t kHeaderSize = 28;
inline constexpr FieldSpec kHeader[] = {kFrameLength, kControlCode,    kFlags,       kTarget,
                                        kInputLength, kOutputCapacity, kDirectLength};
static_assert(fields_are_contiguous(kHeader, kHeaderSize));
// Bytes of the header counted by the frame length.
inline constexpr uint32_t kCountedHeader = kHeaderSize - kFrameLength.width;
inline constexpr uint32_t kFlag32BitCaller = 1;
}  // namespace request_frame

namespace answer_frame {
inline constexpr FieldSpec kFrameLength{0, 4};
inline constexpr FieldSpec kStatus{4, 4};
inline constexpr FieldSpec kInformation{8, 4};
inline constexpr FieldSpec kOutputLength{12, 4};
inline constexpr FieldSpec kDirectLength{16, 4};
inline constexpr std::size_t kHeaderSize = 20;
inline constexpr FieldSpec kHeader[] = {kFrameLength, kStatus, kInformation, kOutputLength, kDirectLength};
static_assert(fields_are_contiguous(kHeader, kHeaderSize));
inline constexpr uint32_t kCountedHeader = kHeaderSize - kFrameLength.width;
}  // namespace answer_frame

inline constexpr uint64_t kMaxRequestBytes = 16u << 20;  // 16 MiB
// An answer carries at most the output capacity and the direct bytes of its
// request, so it stays below the same bound.
inline constexpr uint64_t kMaxAnswerBytes = 16u << 20;

inline constexpr uint32_t kTargetOwnDevice = 0;
inline constexpr uint32_t kTargetFirstLetter = 1;   // A
inline constexpr uint32_t kTargetLastLetter = 26;   // Z
inline constexpr uint32_t kTargetCdromBase = 0x10000;

struct RequestFrame {
  uint32_t control_code = 0;
  uint32_t flags = 0;
  uint32_t target = kTargetOwnDevice;
  uint32_t output_capacity = 0;
  std::vector<uint8_t> input;
  std::vector<uint8_t> direct;
};

struct AnswerFrame {
  NTSTATUS status = STATUS_SUCCESS;
  uint32_t information = 0;
  std::vector<uint8_t> output;
  std::vector<uint8_t> direct;
};

// The fixed parts of the frames, decoded: what a reader needs to know how many
// bytes follow and where they belong. Readers that place the variable parts
// straight into their final buffers work from these.
struct RequestHeader {
  uint32_t control_code = 0;
  uint32_t flags = 0;
  uint32_t target = kTargetOwnDevice;
  uint32_t input_length = 0;
  uint32_t output_capacity = 0;
  uint32_t direct_length = 0;
};

struct AnswerHeader {
  NTSTATUS status = STATUS_SUCCESS;
  uint32_t information = 0;
  uint32_t output_length = 0;
  uint32_t direct_length = 0;
};

// Server side. Whether a request frame of this length (the first field) may be
// read at all; a longer one is refused before its body is read.
bool request_length_acceptable(uint32_t frame_length);
// Decodes request_frame::kHeaderSize bytes (length field included).
// STATUS_INVALID_PARAMETER when the lengths disagree or exceed the bound.
NTSTATUS decode_request_header(std::span<const uint8_t, request_frame::kHeaderSize> bytes, RequestHeader* header);
// The answer header for `output_length` output bytes and `direct_length`
// direct bytes, written to answer_frame::kHeaderSize bytes.
void encode_answer_header(const AnswerHeader& header, std::span<uint8_t, answer_frame::kHeaderSize> bytes);
// Decodes the frame-length bytes after the length field.
// STATUS_INVALID_PARAMETER when the lengths disagree or exceed the bound.
NTSTATUS decode_request_body(std::span<const uint8_t> body, RequestFrame* frame);
std::vector<uint8_t> encode_answer(const AnswerFrame& answer);

// Client side.
std::vector<uint8_t> encode_request(const RequestFrame& frame);
// The request header of `frame`, written to request_frame::kHeaderSize bytes.
void encode_request_header(const RequestFrame& frame, std::span<uint8_t, request_frame::kHeaderSize> bytes);
bool answer_length_acceptable(uint32_t frame_length);
// Decodes answer_frame::kHeaderSize bytes (length field included). False when
// the lengths disagree or exceed the bound.
bool decode_answer_header(std::span<const uint8_t, answer_frame::kHeaderSize> bytes, AnswerHeader* header);
// False when the lengths disagree.
bool decode_answer_body(std::span<const uint8_t> body, AnswerFrame* answer);

}  // namespace corv::host
