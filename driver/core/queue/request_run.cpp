// The run of the request list: one thread at a time takes records off the
// list in arrival order, executes each block with execute_srb and completes
// its request.
#include <mutex>

#include "driver/core/bus/drive_record.h"
#include "driver/core/bus/driver_globals.h"
#include "driver/core/queue/request_queue.h"
#include "driver/core/scsi/execute_srb.h"
#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"
#include "shared/records/endian.h"

namespace ondrel {

using corv::platform::Request;

namespace {

// ScsiStatus reported to a pass-through caller.
constexpr uint8_t kScsiStatusGood = 0x00;
constexpr uint8_t kScsiStatusCheckCondition = 0x02;
constexpr uint8_t kSrbStatusMask = 0x3F;  // the block status without its flag bits

void execute_pass_through(SrbRecord& record) {
  Request& request = *record.request;
  if (request.control_code != corv::IOCTL_SCSI_PASS_THROUGH &&
      request.control_code != corv::IOCTL_SCSI_PASS_THROUGH_DIRECT) {
    complete_request(request, corv::STATUS_INVALID_DEVICE_REQUEST, 0);
    return;
  }
  ScsiRequestBlock& block = *record.private_block;
  NTSTATUS status = execute_srb(record.drive->drive, block);
  // The three fields sit at the same offsets in the 44- and 56-byte layouts.
  std::vector<uint8_t>& out = request.system_buffer;
  if (out.size() >= corv::pass_through::kDataTransferLength.end()) {
    out[corv::pass_through::kScsiStatus.offset] =
        (block.srb_status & kSrbStatusMask) == srb_status::kSuccess ? kScsiStatusGood : kScsiStatusCheckCondition;
    out[corv::pass_through::kSenseInfoLength.offset] = block.sense_info_buffer_length;
    corv::store_le32(out.data() + corv::pass_through::kDataTransferLength.offset, block.data_transfer_length);
  }
  complete_request(request, status, request.output_length);
}

void execute_class_request(SrbRecord& record) {
  Request& request = *record.request;
  auto* block = static_cast<ScsiRequestBlock*>(request.srb);
  if (block == nullptr) {
    complete_request(request, corv::STATUS_INVALID_PARAMETER, 0);
    return;
  }
  block->srb_status = srb_status::kSuccess;
  const bool transfers_data = block->function == srb_function::kExecuteScsi &&
                              (block->srb_flags & (srb_flags::kDataIn | srb_flags::kDataOut)) != 0;
  uint8_t* const own_buffer = block->data_buffer;
  if (transfers_data) {
    // The mapped buffer is the caller's own; a transfer with no buffer at all
    // has no usable description and is not executed.
    uint8_t* mapped = own_buffer != nullptr ? own_buffer : record.locked_buffer;
    if (mapped == nullptr) {
      block->srb_status = srb_status::kNoBuffer;
      block->data_transfer_length = 0;
      complete_request(request, corv::STATUS_UNSUCCESSFUL, 0);
      return;
    }
    block->data_buffer = mapped;
  }
  NTSTATUS status = execute_srb(record.drive->drive, *block);
  block->data_buffer = own_buffer;
  if (corv::nt_success(status)) request.io_status.information = block->data_transfer_length;
  request.io_status.status = status;
  complete_request(request);
}

}  // namespace

void run_request_queue(RequestQueue& queue) {
  if (queue.running_.exchange(true)) {
    queue.wake_.set();
    return;
  }
  for (;;) {
    std::unique_ptr<SrbRecord> record;
    {
      std::lock_guard<std::mutex> lock(queue.list_lock_);
      if (queue.requests_.empty() || queue.held()) break;
      record = std::move(queue.requests_.front());
      queue.requests_.pop_front();
    }
    Request& request = *record->request;
    // Whoever takes the cancel routine out owns the request. A cancel routine
    // that is already running did not find the record in the list, so it will
    // not complete the request either: the run executes it.
    request.set_cancel_routine(nullptr);
    request.io_status.information = 0;
    if (record->private_block) {
      execute_pass_through(*record);
    } else {
      execute_class_request(*record);
    }
  }
  queue.running_.store(false);
  // A submitter that saw the flag still set between the last empty check and
  // the clear only woke the worker, which runs the list again.
}

void cancel_drive_requests(RequestQueue& queue, const DriveRecord* drive, const void* file_object) {
  std::vector<std::unique_ptr<SrbRecord>> cancelled;
  {
    std::lock_guard<std::mutex> lock(queue.list_lock_);
    for (auto it = queue.requests_.begin(); it != queue.requests_.end();) {
      SrbRecord& record = **it;
      // A record whose routine is already gone is being cancelled by the
      // platform's cancel path, which completes it.
      if ((drive == nullptr || record.drive.get() == drive) &&
          (file_object == nullptr || record.request->file_object == file_object) &&
          record.request->set_cancel_routine(nullptr) != nullptr) {
        cancelled.push_back(std::move(*it));
        it = queue.requests_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& record : cancelled) complete_request(*record->request, corv::STATUS_CANCELLED, 0);
}

void cancel_drive_requests(DriveRecord& drive, const void* file_object) {
  cancel_drive_requests(drive.driver->queue, &drive, file_object);
}

}  // namespace ondrel
