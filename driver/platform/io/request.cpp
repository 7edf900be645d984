#include "driver/platform/io/request.h"
#include "shared/log/log_line.h"

#include <cstdio>
#include <cstdlib>

namespace corv::platform {
namespace {

// The platform's one cancel lock: cancel routines run under it, so that a
// driver can rely on no other cancellation running at the same time.
std::mutex& cancel_lock() {
  static std::mutex lock;
  return lock;
}

// Whether this thread holds cancel_lock() on behalf of a cancel routine.
thread_local bool t_holds_cancel_lock = false;

[[noreturn]] void driver_fault(const char* what) {
  corv::log::linef(corv::log::Priority::kError, "driver fault: %s", what);
  std::abort();
}

}  // namespace

void Request::set_completion_routine(Device* device, CompletionRoutine routine) {
  completion_routines_.push_back(PendingRoutine{device, std::move(routine)});
}

bool Request::completed() const {
  std::lock_guard<std::mutex> lock(done_mutex_);
  return done_;
}

void complete_request(Request& request) {
  if (request.finished_.load()) driver_fault("request completed twice");
  // Layers below may have set routines; run them last-set first. A routine that
  // asks for more processing keeps the request; the rest of the routines run
  // when its owner completes it again.
  while (!request.completion_routines_.empty()) {
    Request::PendingRoutine next = std::move(request.completion_routines_.back());
    request.completion_routines_.pop_back();
    if (next.routine(next.device, request) == STATUS_MORE_PROCESSING_REQUIRED) return;
  }
  if (request.finished_.exchange(true)) driver_fault("request completed twice");
  if (request.on_complete_) {
    // The callback may free the request: nothing below may touch it.
    std::function<void(Request&)> callback = std::move(request.on_complete_);
    callback(request);
    return;
  }
  // Notify under the lock, so that a waiter that frees the request right after
  // its wait returns cannot do so before this thread is done with it.
  std::lock_guard<std::mutex> lock(request.done_mutex_);
  request.done_ = true;
  request.done_cv_.notify_all();
}

void complete_request(Request& request, NTSTATUS status, uint64_t information) {
  request.io_status.status = status;
  request.io_status.information = information;
  complete_request(request);
}

bool cancel_request(Request& request) {
  cancel_lock().lock();
  request.cancelled_.store(true);
  CancelRoutine routine = request.cancel_routine_.exchange(nullptr);
  if (routine == nullptr) {
    cancel_lock().unlock();
    return false;
  }
  t_holds_cancel_lock = true;
  // The routine normally releases the lock and completes the request, after
  // which the request may be gone: only the thread-local flag is read below.
  routine(request.current_device_.load(), request);
  release_cancel_lock();
  return true;
}

void release_cancel_lock() {
  if (!t_holds_cancel_lock) return;
  t_holds_cancel_lock = false;
  cancel_lock().unlock();
}

void wait_for_completion(Request& request) {
  std::unique_lock<std::mutex> lock(request.done_mutex_);
  request.done_cv_.wait(lock, [&] { return request.done_; });
}

bool wait_for_completion(Request& request, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(request.done_mutex_);
  return request.done_cv_.wait_for(lock, timeout, [&] { return request.done_; });
}

}  // namespace corv::platform
