/*
 * Carries one SCSI command to a virtual drive as a direct pass-through device control request. The
 * constructor encodes a 64-bit SCSI_PASS_THROUGH record into the request's system buffer with room
 * for sense after it, and moves the data buffer in as the caller buffer. submit sets the
 * completion callback and hands the request to the drive's device. cancel may be called while the
 * request is queued. result decodes the status, byte count and sense from the same system buffer
 * once the request is done. present_drives and find_drive reach the drives through the bus device
 * found by name.
 */
#include "driver/iscsi/scsi/drive_command.h"

#include <algorithm>

#include "driver/core/bus/bus_context.h"
#include "driver/core/bus/bus_names.h"
#include "driver/core/control/pass_through.h"
#include "driver/platform/io/device.h"
#include "driver/platform/kernel.h"
#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"
#include "shared/records/endian.h"

namespace corv::iscsi {
namespace {

// The record uses its 64-bit layout, which matches caller_is_32bit = false below. The sense bytes
// follow it directly in the system buffer.
constexpr std::size_t kRecordSize = pass_through::kSize64;
// Written into the record's time_out_value, in seconds.
constexpr uint32_t kTimeoutSeconds = 60;
// SCSI_IOCTL_DATA_UNSPECIFIED: a command without data.
constexpr uint8_t kUnspecifiedDirection = 2;

// Looks up the bus device by name and returns null if the lookup fails. `keep` holds the device
// reference, so the returned bus pointer is used only while the caller's DeviceRef lives.
ondrel::BusContext* find_bus(platform::Kernel& kernel, platform::DeviceRef* keep) {
  if (kernel.names().lookup_device(ondrel::kBusDeviceName, keep) != STATUS_SUCCESS) return nullptr;
  return ondrel::bus_of_device(**keep);
}

}  // namespace

DriveCommand::DriveCommand(std::span<const uint8_t> cdb, DataDirection direction, std::vector<uint8_t> buffer) {
  SCSI_PASS_THROUGH record;
  record.length = uint16_t(kRecordSize);
  // A CDB longer than the record's cdb field is cut to the field's size. Only that many bytes are
  // copied.
  record.cdb_length = uint8_t(std::min<std::size_t>(cdb.size(), sizeof record.cdb));
  std::copy_n(cdb.begin(), record.cdb_length, record.cdb);
  record.sense_info_length = uint8_t(kSenseCapacity);
  // The sense offset points just past the record, where the system buffer reserves kSenseCapacity
  // bytes.
  record.sense_info_offset = uint32_t(kRecordSize);
  record.data_in = direction == DataDirection::kIn    ? ondrel::pass_through_direction::kDataIn
                   : direction == DataDirection::kOut ? ondrel::pass_through_direction::kDataOut
                                                      : kUnspecifiedDirection;
  // The transfer length is taken from the buffer's size, so a data-in buffer must already have the
  // expected length.
  record.data_transfer_length = uint32_t(buffer.size());
  record.time_out_value = kTimeoutSeconds;

  request_.major_function = platform::major::kDeviceControl;
  request_.control_code = IOCTL_SCSI_PASS_THROUGH_DIRECT;
  request_.caller = platform::CallerState{platform::Irql::kPassive, false};
  request_.caller_is_32bit = false;
  request_.input_length = uint32_t(kRecordSize);
  // The output length covers the sense area, so the drive can write sense back after the record.
  request_.output_length = uint32_t(kRecordSize + kSenseCapacity);
  // Zero-filled so that, when the drive writes no sense, sense[0] stays 0. Response code 0 is
  // outside 70h-73h, so result() then reports no sense.
  request_.system_buffer.assign(kRecordSize + kSenseCapacity, 0);
  encode_pass_through(record, request_.system_buffer.data(), false);
  request_.caller_buffer = std::move(buffer);
}

void DriveCommand::submit(ondrel::DriveRecord& drive, std::function<void()> done) {
  // The callback is set before call_driver because completion may happen inside that call. The
  // Request argument is ignored.
  request_.set_on_complete([done = std::move(done)](platform::Request&) { done(); });
  platform::call_driver(*drive.self, request_);
}

void DriveCommand::cancel() { platform::cancel_request(request_); }

CommandResult DriveCommand::result() const {
  CommandResult result;
  result.status = request_.io_status.status;
  const std::vector<uint8_t>& out = request_.system_buffer;
  // On failure, or when the buffer is shorter than record plus sense, only `status` is filled in.
  // scsi_status and transferred stay 0 and sense stays empty.
  if (!nt_success(result.status) || out.size() < kRecordSize + kSenseCapacity) return result;
  result.scsi_status = out[pass_through::kScsiStatus.offset];
  // Capped at the buffer's size, so the reported count never exceeds what data() holds.
  result.transferred = std::min<uint32_t>(load_le32(out.data() + pass_through::kDataTransferLength.offset),
                                          uint32_t(request_.caller_buffer.size()));
  // Sense in the fixed or descriptor format: 8 bytes plus the additional
  // length, as far as the buffer holds it.
  const uint8_t* sense = out.data() + kRecordSize;
  // Bit 7 is the VALID bit. Codes 70h and 71h mark fixed-format sense, and 72h and 73h mark
  // descriptor-format sense.
  const uint8_t response_code = sense[0] & 0x7F;
  if (result.scsi_status != 0 && response_code >= 0x70 && response_code <= 0x73) {
    // Byte 7 is the additional length. For example, 10 gives 8 + 10 = 18 bytes, and a larger value
    // is capped at kSenseCapacity.
    const std::size_t length = std::min<std::size_t>(kSenseCapacity, 8u + sense[7]);
    // The span points into request_'s system buffer, so it is valid only while this command lives.
    result.sense = std::span<const uint8_t>(sense, length);
  }
  return result;
}

// `keep` holds the bus device for the length of this call.
std::vector<uint32_t> present_drives(platform::Kernel& kernel) {
  platform::DeviceRef keep;
  ondrel::BusContext* bus = find_bus(kernel, &keep);
  return bus ? ondrel::present_drive_ids(*bus) : std::vector<uint32_t>{};
}

ondrel::DriveRef find_drive(platform::Kernel& kernel, uint32_t drive_id) {
  platform::DeviceRef keep;
  ondrel::BusContext* bus = find_bus(kernel, &keep);
  return bus ? ondrel::find_present_drive(*bus, drive_id) : nullptr;
}

}  // namespace corv::iscsi
