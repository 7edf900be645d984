// Device control, create, close and cleanup on the bus device.
#include <vector>

#include "driver/core/control/adapter_records.h"
#include "driver/core/control/control_dispatch.h"
#include "driver/core/control/pass_through.h"
#include "driver/core/control/request_buffers.h"
#include "driver/core/control/vdrive_commands.h"
#include "driver/core/queue/request_queue.h"
#include "shared/records/control_codes.h"

namespace ondrel {

using corv::platform::Request;

namespace {

// A bus whose removal has completed (kDeleted) answers create, close and device control with
// STATUS_NO_SUCH_DEVICE.
bool bus_removed(const BusContext& bus) { return bus.pnp_state.load() == PnpState::kDeleted; }

NTSTATUS inquiry_data_answer(BusContext& bus, Request& request) {
  // Collected first, so the size checked is the size written.
  std::vector<InquiryEntry> entries;
  // Slots are walked in order, so entries come out in slot order; empty slots and absent drives
  // are skipped.
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    DriveRef drive = find_present_drive_in_slot(bus, slot);
    if (!drive) continue;
    // The drive's own lock is held only while its claim flag is read.
    std::lock_guard<std::mutex> guard(drive->drive.lock);
    entries.push_back({uint8_t(slot), drive->drive.device_claimed});
  }
  const std::size_t size = inquiry_answer_size(entries.size());
  const auto out = request_output(request);
  // A buffer too small for every entry fails the whole request and nothing is written; two drives,
  // for example, need 12 + 2 * 52 = 116 bytes.
  if (out.size() < size) return finish_request(request, corv::STATUS_BUFFER_TOO_SMALL);
  write_inquiry_answer(out, entries);
  // The returned length is the exact answer size, not the buffer's size.
  return finish_request(request, corv::STATUS_SUCCESS, size);
}

// The bus passes kBusAlignmentMask (3), which asks for 4-byte aligned buffers.
NTSTATUS capabilities(Request& request, uint32_t alignment_mask) {
  const auto out = request_output(request);
  if (out.size() < scsi_capabilities::kSize) return finish_request(request, corv::STATUS_BUFFER_TOO_SMALL);
  write_scsi_capabilities(out, alignment_mask);
  return finish_request(request, corv::STATUS_SUCCESS, scsi_capabilities::kSize);
}

// Pass-through on the bus: routed by the record's TargetId to the drive in
// that slot.
NTSTATUS bus_pass_through(BusContext& bus, Request& request) {
  corv::SCSI_PASS_THROUGH record;
  NTSTATUS status = read_pass_through_record(request, &record);
  // A record that cannot be read completes the request with the reader's status.
  if (status != corv::STATUS_SUCCESS) return finish_request(request, status);
  // Only path 0 exists, and TargetId names a slot, so anything at or beyond kSlotCount is rejected
  // before any lookup.
  if (record.path_id != 0 || record.target_id >= kSlotCount) {
    return finish_request(request, corv::STATUS_INVALID_PARAMETER);
  }
  DriveRef drive = find_present_drive_in_slot(bus, record.target_id);
  // An empty slot, or a drive no longer marked present, is also an invalid parameter.
  if (!drive) return finish_request(request, corv::STATUS_INVALID_PARAMETER);
  std::unique_ptr<ScsiRequestBlock> block;
  status = build_pass_through_block(request, record, &block);
  if (status != corv::STATUS_SUCCESS) return finish_request(request, status);
  // The built block is moved into queue_pass_through, and that call's status is returned as is.
  return queue_pass_through(*drive, request, std::move(block));
}

}  // namespace


NTSTATUS bus_device_control(BusContext& bus, Request& request) {
  // This check runs before dispatch, so no control code reaches a removed bus's drives.
  if (bus_removed(bus)) return finish_request(request, corv::STATUS_NO_SUCH_DEVICE);
  switch (request.control_code) {
    case corv::IOCTL_VDRIVE_LIST:
      return vdrive_list(bus, request);
    case corv::IOCTL_VDRIVE_SET_COUNT:
      return vdrive_set_count(bus, request);
    case corv::IOCTL_VDRIVE_QUERY:
      return vdrive_query(bus, request);
    case corv::IOCTL_VDRIVE_MOUNT:
      return vdrive_mount(bus, request);
    case corv::IOCTL_VDRIVE_UNMOUNT:
      return vdrive_unmount(bus, request);
    case corv::IOCTL_VDRIVE_SET_LETTER:
      return vdrive_set_letter(bus, request);
    case corv::IOCTL_SCSI_GET_INQUIRY_DATA:
      return inquiry_data_answer(bus, request);
    case corv::IOCTL_SCSI_GET_CAPABILITIES:
      return capabilities(request, scsi_capabilities::kBusAlignmentMask);
    case corv::IOCTL_SCSI_RESCAN_BUS:
      // Completes at once with success after request_bus_relations and does not wait for the
      // outcome of the rescan.
      request_bus_relations(bus);
      return finish_request(request, corv::STATUS_SUCCESS);
    case corv::IOCTL_SCSI_PASS_THROUGH:
    case corv::IOCTL_SCSI_PASS_THROUGH_DIRECT:
      return bus_pass_through(bus, request);
    default:
      return finish_request(request, corv::STATUS_INVALID_DEVICE_REQUEST);
  }
}

// Internal device control is not supported on the bus.
NTSTATUS bus_internal_device_control(BusContext&, Request& request) {
  return finish_request(request, corv::STATUS_NOT_IMPLEMENTED);
}

NTSTATUS bus_create(BusContext& bus, Request& request) {
  if (bus_removed(bus)) return finish_request(request, corv::STATUS_NO_SUCH_DEVICE);
  // open_count rises on each create and falls on each close; a removed bus refuses both, so the
  // count stays fixed after removal.
  bus.open_count.fetch_add(1);
  return finish_request(request, corv::STATUS_SUCCESS);
}

NTSTATUS bus_close(BusContext& bus, Request& request) {
  if (bus_removed(bus)) return finish_request(request, corv::STATUS_NO_SUCH_DEVICE);
  bus.open_count.fetch_sub(1);
  return finish_request(request, corv::STATUS_SUCCESS);
}

// Cleanup changes no count, because only close decrements it.
NTSTATUS bus_cleanup(BusContext&, Request& request) { return finish_request(request, corv::STATUS_SUCCESS); }

}  // namespace ondrel
