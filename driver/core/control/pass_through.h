#pragma once
// SCSI pass-through (IOCTL_SCSI_PASS_THROUGH 0x4D004 and
// IOCTL_SCSI_PASS_THROUGH_DIRECT 0x4D014): the checks of the caller's record
// and the private request block the queue executes for it.
//
// The record is 56 bytes from a 64-bit caller and 44 bytes from a 32-bit one
// (request.caller_is_32bit). For 0x4D004 the data and the sense bytes lie in
// the system buffer at the record's offsets; for 0x4D014 the data is the
// caller's own buffer (request.caller_buffer) and the record's pointer field
// is never used as an address.
#include <memory>

#include "driver/core/scsi/scsi_request.h"
#include "driver/platform/io/request.h"
#include "shared/records/control_records.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

// SCSI_IOCTL_DATA_* values of the record's DataIn field.
namespace pass_through_direction {
inline constexpr uint8_t kDataOut = 0;
inline constexpr uint8_t kDataIn = 1;
}  // namespace pass_through_direction

// The checks every pass-through starts with: the input holds the whole record
// (STATUS_INVALID_PARAMETER otherwise) and is no larger than the output
// (STATUS_BUFFER_TOO_SMALL). On success *record holds the decoded fields.
corv::NTSTATUS read_pass_through_record(const corv::platform::Request& request, corv::SCSI_PASS_THROUGH* record);

// Builds the private block for `record`. The data and sense buffers must lie
// inside the bytes the caller passed: a data range or a sense range reaching
// past the output buffer, or a direct transfer longer than the caller's data
// buffer, is refused with STATUS_INVALID_PARAMETER before anything executes.
// The block borrows the request's buffers; it must not outlive the request.
corv::NTSTATUS build_pass_through_block(corv::platform::Request& request, const corv::SCSI_PASS_THROUGH& record,
                                        std::unique_ptr<ScsiRequestBlock>* block);

}  // namespace ondrel
