/*
 * An auto-reset wake signal: set marks it under the mutex and wakes one waiter, and each wait
 * consumes it, so several sets before a wait count once.
 */
#include "driver/core/queue/request_queue.h"

namespace ondrel {

void WakeEvent::set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
  }
  cv_.notify_one();
}

void WakeEvent::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return signalled_; });
  signalled_ = false;  // auto-reset: the wait consumes the signal
}

void WakeEvent::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait_for(lock, timeout, [this] { return signalled_; });
  signalled_ = false;
}

}  // namespace ondrel
