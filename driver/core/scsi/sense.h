#pragma once
// Sense data: a failure is a {key, ASC, ASCQ} triple; one function turns it
// into the request's status and its fixed-format sense bytes.
#include <cstdint>

#include "driver/core/scsi/scsi_request.h"
#include "shared/records/layout.h"

namespace ondrel {

struct SenseCode {
  uint8_t key;
  uint8_t asc;
  uint8_t ascq;
  friend bool operator==(const SenseCode&, const SenseCode&) = default;
};

namespace sense {
inline constexpr SenseCode kMediumNotPresent{0x02, 0x3A, 0x00};
inline constexpr SenseCode kIncompatibleFormat{0x02, 0x30, 0x02};  // cannot read medium
inline constexpr SenseCode kInvalidFieldInCdb{0x05, 0x24, 0x00};
inline constexpr SenseCode kParameterListLength{0x05, 0x1A, 0x00};
inline constexpr SenseCode kReadErrorStreaming{0x0B, 0x11, 0x11};  // loss of streaming
// The drive's own non-volatile state (the region state) could not be stored.
inline constexpr SenseCode kWriteError{0x03, 0x0C, 0x00};
}  // namespace sense

// Fixed-format sense data, of which the executor writes the first 14 bytes.
namespace sense_data {
inline constexpr corv::FieldSpec kResponseCode{0, 1};  // 0x70: current error
inline constexpr corv::FieldSpec kSegment{1, 1};
inline constexpr corv::FieldSpec kSenseKey{2, 1};  // low nibble
inline constexpr corv::FieldSpec kInformation{3, 4};
inline constexpr corv::FieldSpec kAdditionalLength{7, 1};  // bytes after this field
inline constexpr corv::FieldSpec kCommandSpecific{8, 4};
inline constexpr corv::FieldSpec kAsc{12, 1};
inline constexpr corv::FieldSpec kAscq{13, 1};
inline constexpr std::size_t kSize = 14;
inline constexpr corv::FieldSpec kFields[] = {kResponseCode, kSegment,         kSenseKey, kInformation,
                                              kAdditionalLength, kCommandSpecific, kAsc,      kAscq};
static_assert(corv::fields_are_contiguous(kFields, kSize));
inline constexpr uint8_t kCurrentError = 0x70;
inline constexpr uint8_t kFixedAdditionalLength = 6;
inline constexpr uint8_t kLongAdditionalLength = 10;
}  // namespace sense_data

// kFixed clears 14 bytes and reports an additional length of 6; kLong (READ
// DVD STRUCTURE) clears the whole sense buffer and reports 10.
enum class SenseForm { kFixed, kLong };

// Writes the sense bytes when the sense buffer holds at least 14 bytes; leaves
// a smaller buffer untouched.
void write_sense(ScsiRequestBlock& srb, SenseCode code, SenseForm form);

// The command failed: status 0x82, no data returned, sense written.
void fail_command(ScsiRequestBlock& srb, SenseCode code, SenseForm form = SenseForm::kFixed);

// The command is not supported (unknown operation code, MODE SENSE of no
// page): status 0x86, no data returned, sense 5/24/00.
void reject_command(ScsiRequestBlock& srb, SenseForm form = SenseForm::kFixed);

}  // namespace ondrel
