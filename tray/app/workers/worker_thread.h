#pragma once
// Runs a worker's body on its own std::thread. `on_end` (optional) runs on
// that thread after the body; a window layer posts it to its main thread as
// the termination event. The thread is joined by wait() or the destructor.
#include <functional>
#include <thread>

namespace corv::app {

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread() { wait(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // REQUIRES: no run in progress (wait() was called after the last start).
  void start(std::function<void()> body, std::function<void()> on_end) {
    thread_ = std::thread([body = std::move(body), on_end = std::move(on_end)] {
      body();
      if (on_end) on_end();
    });
  }
  void wait() {
    if (thread_.joinable()) thread_.join();
  }
  bool running() const { return thread_.joinable(); }

 private:
  std::thread thread_;
};

}  // namespace corv::app
