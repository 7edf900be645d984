// Device control, create, close and cleanup on a drive device.
#include "driver/core/control/adapter_records.h"
#include "driver/core/control/control_dispatch.h"
#include "driver/core/control/pass_through.h"
#include "driver/core/control/request_buffers.h"
#include "driver/core/control/storage_query.h"
#include "driver/core/queue/request_queue.h"
#include "shared/records/control_codes.h"

namespace ondrel {

using corv::platform::Request;

namespace {

// A failed read or build completes the request here with that step's status; only a record that
// passes both checks reaches queue_pass_through, which receives the request together with
// ownership of the block.
NTSTATUS drive_pass_through(DriveRecord& drive, Request& request) {
  corv::SCSI_PASS_THROUGH record;
  NTSTATUS status = read_pass_through_record(request, &record);
  if (status != corv::STATUS_SUCCESS) return finish_request(request, status);
  std::unique_ptr<ScsiRequestBlock> block;
  status = build_pass_through_block(request, record, &block);
  if (status != corv::STATUS_SUCCESS) return finish_request(request, status);
  return queue_pass_through(drive, request, std::move(block));
}

// The record carries the drive alignment mask that the adapter descriptor also reports. An output
// shorter than the record gets STATUS_BUFFER_TOO_SMALL and no bytes; success reports the record's
// size as Information.
NTSTATUS drive_capabilities(Request& request) {
  const auto out = request_output(request);
  if (out.size() < scsi_capabilities::kSize) return finish_request(request, corv::STATUS_BUFFER_TOO_SMALL);
  write_scsi_capabilities(out, scsi_capabilities::kDriveAlignmentMask);
  return finish_request(request, corv::STATUS_SUCCESS, scsi_capabilities::kSize);
}

// The address written is the one stored in the drive record. An output too short for it is refused
// with STATUS_INVALID_PARAMETER.
NTSTATUS scsi_address_answer(DriveRecord& drive, Request& request) {
  const auto out = request_output(request);
  if (out.size() < scsi_address::kSize) return finish_request(request, corv::STATUS_INVALID_PARAMETER);
  write_scsi_address(out, drive.drive.address);
  return finish_request(request, corv::STATUS_SUCCESS, scsi_address::kSize);
}

// write_hotplug_info takes no drive state, so every drive gives the same answer.
NTSTATUS hotplug_answer(Request& request) {
  const auto out = request_output(request);
  if (out.size() < hotplug_info::kRecordSize) return finish_request(request, corv::STATUS_BUFFER_TOO_SMALL);
  write_hotplug_info(out);
  return finish_request(request, corv::STATUS_SUCCESS, hotplug_info::kRecordSize);
}

}  // namespace

// Both pass-through codes take one path; how their data buffers differ is handled while the block
// is built.
NTSTATUS drive_device_control(DriveRecord& drive, Request& request) {
  switch (request.control_code) {
    case corv::IOCTL_SCSI_PASS_THROUGH:
    case corv::IOCTL_SCSI_PASS_THROUGH_DIRECT:
      return drive_pass_through(drive, request);
    case corv::IOCTL_SCSI_GET_CAPABILITIES:
      return drive_capabilities(request);
    case corv::IOCTL_SCSI_GET_ADDRESS:
      return scsi_address_answer(drive, request);
    case corv::IOCTL_STORAGE_GET_HOTPLUG_INFO:
      return hotplug_answer(request);
    case corv::IOCTL_STORAGE_QUERY_PROPERTY:
      return answer_storage_query(request);
    default:
      // Among them the adapter-only codes (inquiry data, rescan, dump
      // pointers, miniport, IDE pass-through), which a drive refuses.
      return finish_request(request, corv::STATUS_INVALID_DEVICE_REQUEST);
  }
}

// Unlike the bus, a drive keeps no handle count, so open and close need no state.
NTSTATUS drive_create(DriveRecord&, Request& request) { return finish_request(request, corv::STATUS_SUCCESS); }

NTSTATUS drive_close(DriveRecord&, Request& request) { return finish_request(request, corv::STATUS_SUCCESS); }

NTSTATUS drive_cleanup(DriveRecord& drive, Request& request) {
  // Only the requests of the handle going away: other programs reading the
  // same drive (another client, an iSCSI initiator) keep theirs.
  cancel_drive_requests(drive, request.file_object);
  // Cleanup reports success whatever was cancelled, including when nothing was queued.
  return finish_request(request, corv::STATUS_SUCCESS);
}

}  // namespace ondrel
