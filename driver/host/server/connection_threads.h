#pragma once
// The threads that serve the accepted connections of a listener, one thread
// per connection. The accept loop reaps finished ones as it goes; stopping
// joins them all. Used by the control sockets and the iSCSI target.
//
// Safe for concurrent use.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corv::host {

class ConnectionThreads {
 public:
  ConnectionThreads() = default;
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;
  // REQUIRES: join(false) was called (the owner stops its connections first).
  ~ConnectionThreads() = default;

  // Runs `serve` on a new thread of its own.
  void start(std::function<void()> serve);
  // Threads whose connection has not ended yet.
  std::size_t active();
  // Joins the finished threads, or every thread when `only_finished` is false.
  void join(bool only_finished);

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::vector<Worker> workers_;
};

}  // namespace corv::host
