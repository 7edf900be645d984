#pragma once
// The bus's removal guard: a count that starts at 1 (the bus's own hold).
// Every dispatch routine of the bus acquires it on entry and releases it on
// exit; the remove request drops its own hold and the initial one and then
// waits until the count reaches 0, so that no dispatch routine still runs on
// the bus's extension when the bus goes away.
//
// Thread safety: safe for concurrent use.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ondrel {

class RemovalGuard {
 public:
  void acquire() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--count_ == 0) drained_.notify_all();
  }
  // For the remove request: drops the caller's hold and the initial one, then
  // waits until every other holder has released.
  void release_and_wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    count_ -= 2;
    drained_.wait(lock, [this] { return count_ <= 0; });
  }
  int32_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable drained_;
  int32_t count_ = 1;
};

}  // namespace ondrel
