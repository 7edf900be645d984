// The worker thread: woken by the wake event, it runs the request list, then
// every queued work item, until the stop flag is set at unload.
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <system_error>

#include "driver/core/queue/request_queue.h"

namespace ondrel {

RequestQueue::RequestQueue() {
  if (const char* hold = std::getenv("ONDREL_TEST_HOLD_QUEUE")) hold_path_ = hold;
}

RequestQueue::~RequestQueue() { stop_worker(); }

bool RequestQueue::held() const { return !hold_path_.empty() && ::access(hold_path_.c_str(), F_OK) == 0; }

NTSTATUS RequestQueue::start_worker() {
  if (worker_.joinable()) return corv::STATUS_SUCCESS;
  stop_.store(false);
  try {
    worker_ = std::thread([this] { worker_loop(); });
  } catch (const std::system_error&) {
    return corv::STATUS_INSUFFICIENT_RESOURCES;
  }
  return corv::STATUS_SUCCESS;
}

void RequestQueue::stop_worker() {
  if (!worker_.joinable()) return;
  stop_.store(true);
  wake_.set();
  worker_.join();
}

void RequestQueue::worker_loop() {
  while (!stop_.load()) {
    if (hold_path_.empty()) {
      wake_.wait();
    } else {
      wake_.wait_for(kHoldPoll);  // the seam's file may be gone by now
    }
    run_request_queue(*this);
    while (run_work_items()) {
    }
  }
}

// Runs the work items queued so far; returns whether it ran any.
bool RequestQueue::run_work_items() {
  bool ran = false;
  for (;;) {
    WorkItem item;
    {
      std::lock_guard<std::mutex> lock(work_lock_);
      if (work_items_.empty()) return ran;
      item = std::move(work_items_.front());
      work_items_.pop_front();
    }
    if (item.routine != nullptr && item.target) item.routine(*item.target, item.argument, item.value);
    ran = true;
  }
}

std::size_t RequestQueue::queued_count() const {
  std::lock_guard<std::mutex> lock(list_lock_);
  return requests_.size();
}

void queue_work_item(RequestQueue& queue, corv::platform::DeviceRef target, WorkRoutine routine, void* argument,
                     uint32_t value) {
  try {
    std::lock_guard<std::mutex> lock(queue.work_lock_);
    queue.work_items_.push_back(WorkItem{std::move(target), routine, argument, value});
  } catch (const std::bad_alloc&) {
    return;  // no memory for the item: it is dropped
  }
  queue.wake_.set();
}

void drop_work_items(RequestQueue& queue, const corv::platform::Device* target) {
  std::lock_guard<std::mutex> lock(queue.work_lock_);
  std::erase_if(queue.work_items_, [target](const WorkItem& item) { return item.target.get() == target; });
}

}  // namespace ondrel
