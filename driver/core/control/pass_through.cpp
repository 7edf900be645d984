/*
 * Turns a caller's SCSI pass-through record into a private ScsiRequestBlock in two steps.
 * read_pass_through_record checks the buffer lengths and decodes the record for the caller's
 * bitness. build_pass_through_block then copies the record's fields and points the block's data
 * and sense buffers into memory the request already holds. For the buffered code both buffers lie
 * in the output part of the system buffer, at offsets checked against its size; for the direct
 * code the data is the caller's own buffer. Neither step completes the request: each returns a
 * status and leaves completion to its caller.
 */
#include "driver/core/control/pass_through.h"

#include <algorithm>
#include <new>

#include "driver/core/control/request_buffers.h"
#include "shared/records/control_codes.h"

namespace ondrel {

using corv::NTSTATUS;

NTSTATUS read_pass_through_record(const corv::platform::Request& request, corv::SCSI_PASS_THROUGH* record) {
  const std::size_t size = corv::pass_through_size(request.caller_is_32bit);
  const auto input = request_input(request);
  // Both the length the caller claims and the bytes actually present must cover the record, so a
  // 32-bit caller needs 44 bytes and a 64-bit caller 56.
  if (request.input_length < size || input.size() < size) return corv::STATUS_INVALID_PARAMETER;
  // The answer returns through the same system buffer, so an output smaller than the input is
  // refused.
  if (request.input_length > request.output_length) return corv::STATUS_BUFFER_TOO_SMALL;
  *record = corv::decode_pass_through(input.data(), request.caller_is_32bit);
  return corv::STATUS_SUCCESS;
}

namespace {

// Converts the record's DataIn value to block flags. Any value other than the two named directions
// sets both bits.
uint32_t direction_flags(uint8_t data_in) {
  switch (data_in) {
    case pass_through_direction::kDataIn:
      return srb_flags::kDataIn;
    case pass_through_direction::kDataOut:
      return srb_flags::kDataOut;
    default:  // unspecified direction: both bits
      return srb_flags::kDataIn | srb_flags::kDataOut;
  }
}

// True when [offset, offset + length) lies inside `size` bytes.
bool range_inside(uint64_t offset, uint64_t length, std::size_t size) {
  // Testing offset first keeps size - offset from wrapping, and the sum is never computed, so it
  // cannot overflow. For example, with size 100, offset 90 and length 20, 20 > 10 and the range is
  // refused.
  return offset <= size && length <= size - offset;
}

}  // namespace

NTSTATUS build_pass_through_block(corv::platform::Request& request, const corv::SCSI_PASS_THROUGH& record,
                                  std::unique_ptr<ScsiRequestBlock>* block) {
  // The caller's output buffer: what the answer carries back, so the only
  // bytes a data-in or sense transfer may land in.
  const auto output = request_output(request);

  // With nothrow allocation, running out of memory becomes STATUS_INSUFFICIENT_RESOURCES instead
  // of an exception.
  auto srb = std::unique_ptr<ScsiRequestBlock>(new (std::nothrow) ScsiRequestBlock());
  if (!srb) return corv::STATUS_INSUFFICIENT_RESOURCES;
  srb->function = srb_function::kExecuteScsi;
  srb->srb_status = srb_status::kPending;
  srb->path_id = record.path_id;
  srb->target_id = record.target_id;
  srb->lun = record.lun;
  srb->cdb_length = record.cdb_length;
  srb->sense_info_buffer_length = record.sense_info_length;
  srb->srb_flags = direction_flags(record.data_in);
  srb->data_transfer_length = record.data_transfer_length;
  srb->timeout_value = record.time_out_value;
  std::copy(std::begin(record.cdb), std::end(record.cdb), srb->cdb);

  // For the direct code the record's data field is ignored; only its transfer length is checked
  // against the caller's buffer.
  if (request.control_code == corv::IOCTL_SCSI_PASS_THROUGH_DIRECT) {
    if (record.data_transfer_length != 0) {
      if (record.data_transfer_length > request.caller_buffer.size()) return corv::STATUS_INVALID_PARAMETER;
      srb->data_buffer = request.caller_buffer.data();
    }
  } else if (record.data_transfer_length != 0 && record.data_buffer != 0) {
    // The offset counts from the start of the system buffer. For example, with a 512-byte output,
    // offset 56 and length 512 reach byte 568, and the range is refused. A zero length or zero
    // offset leaves the block without a data buffer.
    if (!range_inside(record.data_buffer, record.data_transfer_length, output.size())) {
      return corv::STATUS_INVALID_PARAMETER;
    }
    srb->data_buffer = output.data() + record.data_buffer;
  }

  // A zero sense length or zero offset leaves no sense buffer, and the length is then cleared just
  // below.
  if (record.sense_info_length != 0 && record.sense_info_offset != 0) {
    if (!range_inside(record.sense_info_offset, record.sense_info_length, output.size())) {
      return corv::STATUS_INVALID_PARAMETER;
    }
    srb->sense_info_buffer = output.data() + record.sense_info_offset;
  }
  // Without a sense buffer the executor must not be told it has one.
  if (srb->sense_info_buffer == nullptr) srb->sense_info_buffer_length = 0;

  *block = std::move(srb);
  return corv::STATUS_SUCCESS;
}

}  // namespace ondrel
