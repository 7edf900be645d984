#pragma once
// Request: the platform's I/O request packet. One record carries what is asked
// (major and minor function and their parameters), the buffers, and the
// answer (status and Information), from the sender through every driver of a
// device stack until it is completed.
//
// Life of a request:
//   - The sender fills it and hands it to the top device with call_driver().
//     It either waits for it (wait_for_completion) or sets an on-complete
//     callback, never both; in both cases the request must stay alive until it
//     is completed.
//   - A driver answers at once (sets io_status, calls complete_request and
//     returns the status), passes it on with call_driver(lower), or marks it
//     pending, returns STATUS_PENDING and completes it later from any thread.
//   - A layer that wants to see the answer before the layers above it sets a
//     completion routine before passing it down. Routines run last-set first;
//     one that returns STATUS_MORE_PROCESSING_REQUIRED stops the completion and
//     owns the request again until it calls complete_request once more.
//   - Completing a request that is already completed is a driver fault and
//     ends the process, as the platform would.
//
// Cancel: cancel_request() sets the cancelled flag and takes the cancel
// routine out with an atomic exchange; whoever gets a non-null routine back
// (the canceller, or a driver that exchanges it for null before completing)
// owns the request and completes it. So a request is completed exactly once
// however cancel and completion race.
//
// Thread safety: the parameter and answer fields belong to whichever layer owns
// the request at the time; the pending mark, the cancel routine, the cancelled
// flag and completion itself are safe to use from any thread.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "driver/platform/io/function_codes.h"
#include "driver/platform/pnp/device_capabilities.h"
#include "shared/records/ntstatus.h"

namespace corv::platform {

class Device;
using DeviceRef = std::shared_ptr<Device>;
class Request;

// The interrupt level the sender runs at. Only the distinction between passive
// level and anything raised matters to the drivers here.
enum class Irql : uint8_t { kPassive = 0, kApc = 1, kDispatch = 2 };

// The sender's execution state, part of every submission: a driver that could
// run work in the sender's thread checks it first.
struct CallerState {
  Irql irql = Irql::kPassive;
  bool apcs_disabled = false;  // normal kernel APCs disabled in the sender's thread
};

struct IoStatus {
  NTSTATUS status = STATUS_SUCCESS;
  uint64_t information = 0;  // bytes transferred, or the request's own meaning
};

// Called with the platform's cancel lock held; see release_cancel_lock().
using CancelRoutine = void (*)(Device* device, Request& request);
// Returns STATUS_MORE_PROCESSING_REQUIRED to stop the completion, anything else
// to let it go on to the layer above.
using CompletionRoutine = std::function<NTSTATUS(Device* device, Request& request)>;

class Request {
 public:
  Request() = default;
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // ---- What is asked (the parameters every layer sees) ----
  uint8_t major_function = 0;
  uint8_t minor_function = 0;
  CallerState caller;
  bool caller_is_32bit = false;  // the sending process is a 32-bit one
  // The open handle the request was sent through (its create and cleanup
  // carry the same); null for a request sent through none. Only compared,
  // never dereferenced.
  const void* file_object = nullptr;

  // Device control (major::kDeviceControl, major::kInternalDeviceControl).
  uint32_t control_code = 0;
  uint32_t input_length = 0;   // bytes of input at the start of system_buffer
  uint32_t output_length = 0;  // bytes the sender can take back
  // Method buffered: one buffer of max(input_length, output_length) bytes that
  // holds the input when the request is sent and the output when it completes.
  std::vector<uint8_t> system_buffer;
  // The sender's own data buffer, used in place (the data of a direct
  // pass-through; empty otherwise).
  std::vector<uint8_t> caller_buffer;
  // Internal device control: the SCSI request block, owned by the sender. The
  // platform never looks inside it.
  void* srb = nullptr;

  // Plug and Play parameters.
  RelationType relation_type = RelationType::kBus;
  IdType id_type = IdType::kDeviceId;
  DeviceTextType text_type = DeviceTextType::kDescription;
  DeviceCapabilities* capabilities = nullptr;  // owned by the sender

  // Power parameters.
  PowerType power_type = PowerType::kSystem;
  uint32_t power_state = 0;  // a system_power:: or device_power:: value
  uint32_t shutdown_type = 0;

  // Four pointers a driver may use while it owns the request (e.g. to find its
  // own queue record from a cancel routine).
  std::array<void*, 4> driver_context{};

  // ---- The answer ----
  IoStatus io_status;
  // Plug and Play answers. Relations: the devices, each referenced. Ids and
  // texts: a wide string; a multi-string list is its strings each followed by
  // a NUL, then one more NUL. Unset while no layer has answered.
  std::vector<DeviceRef> relations;
  std::optional<std::u16string> text;

  // ---- Pending mark, cancel and completion ----
  void mark_pending() { pending_.store(true); }
  bool pending() const { return pending_.load(); }

  // Atomically replaces the cancel routine and returns the previous one.
  CancelRoutine set_cancel_routine(CancelRoutine routine) { return cancel_routine_.exchange(routine); }
  bool cancelled() const { return cancelled_.load(); }

  // The device the request was last handed to by call_driver().
  Device* current_device() const { return current_device_.load(); }

  // Sets a routine that runs when the request is completed, before the
  // routines of the layers above. `device` is passed back to it.
  void set_completion_routine(Device* device, CompletionRoutine routine);

  // Sender's callback, run as the very last step of completion. It may free
  // the request. Do not wait for a request that has one.
  void set_on_complete(std::function<void(Request&)> callback) { on_complete_ = std::move(callback); }

  // Whether a waited-for request (one without an on-complete callback) has
  // been completed. Use wait_for_completion() before freeing it.
  bool completed() const;

 private:
  friend void complete_request(Request& request);
  friend bool cancel_request(Request& request);
  friend bool wait_for_completion(Request& request, std::chrono::milliseconds timeout);
  friend void wait_for_completion(Request& request);
  friend NTSTATUS call_driver(Device& device, Request& request);

  struct PendingRoutine {
    Device* device;
    CompletionRoutine routine;
  };

  std::atomic<bool> pending_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<CancelRoutine> cancel_routine_{nullptr};
  std::atomic<Device*> current_device_{nullptr};
  std::vector<PendingRoutine> completion_routines_;
  std::function<void(Request&)> on_complete_;
  std::atomic<bool> finished_{false};  // the final completion has begun
  mutable std::mutex done_mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
};

// Completes the request with its current io_status.
void complete_request(Request& request);
// Sets io_status and completes.
void complete_request(Request& request, NTSTATUS status, uint64_t information);

// Cancels the request: sets the cancelled flag and, when a cancel routine is
// installed, takes it out and calls it with the platform's cancel lock held.
// Returns whether a routine was called. Safe to call at any time while the
// request object exists, also after it was completed.
bool cancel_request(Request& request);

// Releases the platform's cancel lock held by this thread (a cancel routine
// calls it before it completes the request). Does nothing when this thread
// does not hold it; cancel_request releases it itself when the routine did not.
void release_cancel_lock();

// Waits until the request is completed. REQUIRES: no on-complete callback.
void wait_for_completion(Request& request);
// Same, for at most `timeout`; returns whether it was completed.
bool wait_for_completion(Request& request, std::chrono::milliseconds timeout);

}  // namespace corv::platform
