#pragma once
// The driver-wide SCSI request queue and the worker thread that also runs the
// deferred work items of the bus's power handling.
//
// Every SCSI request for a virtual drive (the class driver's request blocks
// and the pass-through requests of the control protocol) is appended to one
// list and executed by execute_srb, one at a time and in arrival order. The
// submitting thread runs the list itself when it may (passive level, normal
// kernel APCs enabled, no run active); otherwise it wakes the worker.
//
// Memory descriptors: without the platform's page locking the caller's data
// buffer is used in place; a class block that asks for a data transfer but
// carries no data buffer still fails with block status 0x04 (no usable buffer
// description) and STATUS_UNSUCCESSFUL.
//
// Ownership: a queued request belongs to the queue until it is completed, by
// the run, by the cancel routine or by cancel_drive_requests; the side that
// takes the request's cancel routine out (atomic exchange) completes it.
//
// Thread safety: all functions are safe for concurrent use. The list lock is
// never held while a request executes or completes.
//
// Test seam: when the environment names a file in ONDREL_TEST_HOLD_QUEUE, no
// request is taken off the list while that file exists, so that tests can
// keep commands queued deterministically (to cancel or abort them); the
// worker then looks for the file every kHoldPoll. Unset, nothing changes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "driver/core/scsi/scsi_request.h"
#include "driver/platform/io/device.h"
#include "driver/platform/io/request.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

struct DriveRecord;
using corv::NTSTATUS;

// One queued SCSI request.
struct SrbRecord {
  std::shared_ptr<DriveRecord> drive;  // executes the request; kept alive while queued
  corv::platform::Request* request = nullptr;
  // Pass-through: the block the control protocol built from the caller's
  // record. Null for class requests, whose block travels in request->srb.
  std::unique_ptr<ScsiRequestBlock> private_block;
  // The data buffer the queue recorded for a class block at submission (the
  // stand-in of a memory descriptor it locked itself), or null.
  uint8_t* locked_buffer = nullptr;
};

// A deferred routine run by the worker: called with the target device (the
// bus) and the item's argument and value.
using WorkRoutine = void (*)(corv::platform::Device& target, void* argument, uint32_t value);

struct WorkItem {
  corv::platform::DeviceRef target;
  WorkRoutine routine = nullptr;
  void* argument = nullptr;
  uint32_t value = 0;
};

// Auto-reset event: a set wakes one waiter and clears again.
class WakeEvent {
 public:
  void set();
  void wait();
  // As wait(), but returns after `timeout` without a set too.
  void wait_for(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

inline constexpr std::chrono::milliseconds kHoldPoll{20};

class RequestQueue {
 public:
  RequestQueue();
  ~RequestQueue();
  RequestQueue(const RequestQueue&) = delete;
  RequestQueue& operator=(const RequestQueue&) = delete;

  // Starts the worker (driver entry). STATUS_INSUFFICIENT_RESOURCES when the
  // thread cannot be created.
  NTSTATUS start_worker();
  // Unload: sets the stop flag, wakes the worker and waits until it ended.
  // Requests still queued are left alone (the platform cancels them).
  void stop_worker();

  // Records waiting in the request list (diagnostics and tests).
  std::size_t queued_count() const;
  // True while some thread runs the request list.
  bool running() const { return running_.load(); }

 private:
  friend NTSTATUS enqueue_record(RequestQueue& queue, std::unique_ptr<SrbRecord> record);
  friend void run_request_queue(RequestQueue& queue);
  friend void cancel_drive_requests(RequestQueue& queue, const DriveRecord* drive, const void* file_object);
  friend void queue_work_item(RequestQueue& queue, corv::platform::DeviceRef target, WorkRoutine routine,
                              void* argument, uint32_t value);
  friend void drop_work_items(RequestQueue& queue, const corv::platform::Device* target);
  friend void cancel_queued_request(corv::platform::Device* device, corv::platform::Request& request);

  void worker_loop();
  bool run_work_items();
  // The test seam's file exists.
  bool held() const;
  // Takes the record of `request` out of the list; null when it is not there.
  // REQUIRES: list_lock_ held.
  std::unique_ptr<SrbRecord> unlink_locked(const corv::platform::Request& request);

  mutable std::mutex list_lock_;  // the request list's spin lock
  std::deque<std::unique_ptr<SrbRecord>> requests_;
  std::mutex work_lock_;  // the work list's spin lock
  std::deque<WorkItem> work_items_;
  WakeEvent wake_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::thread worker_;
  std::string hold_path_;  // ONDREL_TEST_HOLD_QUEUE; empty when unset
};

// Entry of the class driver's request blocks (internal device control on a
// drive device; request.srb is the block). Returns STATUS_PENDING; the request
// is completed later, or already before this returns when the submitting thread
// ran the queue itself.
NTSTATUS queue_scsi_request(DriveRecord& drive, corv::platform::Request& request);

// Entry of the pass-through codes (0x4D004, 0x4D014) on the bus or a drive:
// `block` was built by the control protocol from the caller's record, its data
// and sense buffers pointing into request.system_buffer or, for the direct
// form, into request.caller_buffer. After execution the queue writes back
// ScsiStatus, SenseInfoLength and DataTransferLength into the caller's record
// at the start of the system buffer and sets Information to the output length.
// Returns STATUS_PENDING.
NTSTATUS queue_pass_through(DriveRecord& drive, corv::platform::Request& request,
                            std::unique_ptr<ScsiRequestBlock> block);

// Executes queued records until the list is empty; returns at once (waking the
// worker) when another thread is running the list.
void run_request_queue(RequestQueue& queue);

// Completes with STATUS_CANCELLED every queued record of `drive` (of every
// drive when null) that can still be cancelled, only those sent through
// `file_object` when it is not null. Records already taken by a run complete
// normally.
void cancel_drive_requests(RequestQueue& queue, const DriveRecord* drive, const void* file_object = nullptr);
// The same for the queue `drive` belongs to.
void cancel_drive_requests(DriveRecord& drive, const void* file_object = nullptr);

// Appends a work item for the worker and wakes it.
void queue_work_item(RequestQueue& queue, corv::platform::DeviceRef target, WorkRoutine routine, void* argument,
                     uint32_t value);
// Drops the queued work items aimed at `target` (bus removal).
void drop_work_items(RequestQueue& queue, const corv::platform::Device* target);

}  // namespace ondrel
