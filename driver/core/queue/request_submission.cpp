// Putting requests on the list: the class driver's blocks and the control
// protocol's pass-through blocks, the queue's cancel routine, and the choice
// between running the list in the submitting thread and waking the worker.
#include <mutex>
#include <new>

#include "driver/core/bus/driver_globals.h"
#include "driver/core/bus/drive_record.h"
#include "driver/core/queue/request_queue.h"

namespace ondrel {

using corv::platform::Device;
using corv::platform::Irql;
using corv::platform::Request;

namespace {

// driver_context slot of a queued request that names its queue, for the
// cancel routine.
constexpr std::size_t kQueueSlot = 0;

bool is_data_transfer(const ScsiRequestBlock& block) {
  return block.function == srb_function::kExecuteScsi &&
         (block.srb_flags & (srb_flags::kDataIn | srb_flags::kDataOut)) != 0;
}

}  // namespace

// Called by the platform with its cancel lock held. The record is looked for
// in the list: found, it is unlinked and its request cancelled here; not
// found, a run has already taken it and completes it normally.
void cancel_queued_request(Device*, Request& request) {
  auto* queue = static_cast<RequestQueue*>(request.driver_context[kQueueSlot]);
  std::unique_ptr<SrbRecord> record;
  {
    std::lock_guard<std::mutex> lock(queue->list_lock_);
    corv::platform::release_cancel_lock();
    record = queue->unlink_locked(request);
  }
  if (record) complete_request(request, corv::STATUS_CANCELLED, 0);
}

std::unique_ptr<SrbRecord> RequestQueue::unlink_locked(const Request& request) {
  for (auto it = requests_.begin(); it != requests_.end(); ++it) {
    if ((*it)->request == &request) {
      std::unique_ptr<SrbRecord> record = std::move(*it);
      requests_.erase(it);
      return record;
    }
  }
  return nullptr;
}

NTSTATUS enqueue_record(RequestQueue& queue, std::unique_ptr<SrbRecord> record) {
  Request& request = *record->request;
  request.driver_context[kQueueSlot] = &queue;
  request.mark_pending();
  {
    std::lock_guard<std::mutex> lock(queue.list_lock_);
    queue.requests_.push_back(std::move(record));
    request.set_cancel_routine(cancel_queued_request);
  }
  // A cancel that came before the routine was installed found none; honour it
  // now if the routine can still be taken back.
  if (request.cancelled() && request.set_cancel_routine(nullptr) != nullptr) {
    std::unique_ptr<SrbRecord> cancelled;
    {
      std::lock_guard<std::mutex> lock(queue.list_lock_);
      cancelled = queue.unlink_locked(request);
    }
    if (cancelled) complete_request(request, corv::STATUS_CANCELLED, 0);
    return corv::STATUS_PENDING;
  }

  const bool may_run_here = !queue.running_.load() && request.caller.irql == Irql::kPassive &&
                            !request.caller.apcs_disabled;
  if (may_run_here) {
    run_request_queue(queue);
  } else {
    queue.wake_.set();
  }
  return corv::STATUS_PENDING;
}

NTSTATUS queue_scsi_request(DriveRecord& drive, Request& request) {
  std::unique_ptr<SrbRecord> record(new (std::nothrow) SrbRecord());
  if (!record) {
    complete_request(request, corv::STATUS_INSUFFICIENT_RESOURCES, 0);
    return corv::STATUS_INSUFFICIENT_RESOURCES;
  }
  record->drive = drive_ref(drive);
  record->request = &request;
  auto* block = static_cast<ScsiRequestBlock*>(request.srb);
  // The stand-in of locking the data buffer's pages: the queue records the
  // block's buffer as the one it will map at execution.
  if (block != nullptr && is_data_transfer(*block) && block->data_buffer != nullptr) {
    record->locked_buffer = block->data_buffer;
  }
  return enqueue_record(drive.driver->queue, std::move(record));
}

NTSTATUS queue_pass_through(DriveRecord& drive, Request& request, std::unique_ptr<ScsiRequestBlock> block) {
  std::unique_ptr<SrbRecord> record(new (std::nothrow) SrbRecord());
  if (!record) {
    complete_request(request, corv::STATUS_INSUFFICIENT_RESOURCES, 0);
    return corv::STATUS_INSUFFICIENT_RESOURCES;
  }
  record->drive = drive_ref(drive);
  record->request = &request;
  record->private_block = std::move(block);
  return enqueue_record(drive.driver->queue, std::move(record));
}

}  // namespace ondrel
