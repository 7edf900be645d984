/*
 * Keeps one thread per served connection, each paired with a shared done flag that the thread sets
 * once its serve function returns. start appends under the mutex, and active counts the flags
 * still false. join moves the chosen workers out under the lock and joins them outside it, so a
 * long join never blocks start or active.
 */
#include "driver/host/server/connection_threads.h"

#include <utility>

namespace corv::host {

void ConnectionThreads::start(std::function<void()> serve) {
  // Shared between the thread's lambda and the Worker record, so active and join can still read it
  // after the thread has ended.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard<std::mutex> lock(mutex_);
  workers_.push_back(Worker{std::thread([serve = std::move(serve), done] {
                              serve();
                              done->store(true);
                            }),
                            done});
}

std::size_t ConnectionThreads::active() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t active = 0;
  for (const Worker& worker : workers_) active += worker.done->load() ? 0 : 1;
  return active;
}

void ConnectionThreads::join(bool only_finished) {
  std::vector<Worker> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (!only_finished || it->done->load()) {
        finished.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Worker& worker : finished) worker.thread.join();
}

}  // namespace corv::host
