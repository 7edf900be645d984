/*
 * Encodes chunks on one thread per encoder and returns the results in submission order. submit
 * puts a shared slot on both order_ and waiting_. A worker takes the front of waiting_, encodes it
 * outside the lock, then marks it done and wakes take_oldest, which waits only for the front of
 * order_. With one encoder no thread runs and encoding happens inside submit.
 */
#include "tray/containers/uif/chunk_pipeline.h"

namespace corv {

ChunkPipeline::ChunkPipeline(std::vector<ChunkEncoder> encoders) : encoders_(std::move(encoders)) {
  if (encoders_.size() > 1) {
    workers_.reserve(encoders_.size());
    for (size_t i = 0; i < encoders_.size(); ++i) workers_.emplace_back([this, i] { run_worker(i); });
  }
}

ChunkPipeline::~ChunkPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ChunkPipeline::submit(std::unique_ptr<ChunkWork> work) {
  auto slot = std::make_shared<Slot>();
  slot->work = std::move(work);
  if (workers_.empty()) {
    encoders_.front().encode(*slot->work);
    // Marked done before it is queued, so take_oldest never waits on a chunk encoded here.
    slot->done = true;
    std::lock_guard<std::mutex> lock(mutex_);
    order_.push_back(std::move(slot));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    order_.push_back(slot);
    waiting_.push_back(std::move(slot));
  }
  work_ready_.notify_one();
}

std::unique_ptr<ChunkWork> ChunkPipeline::take_oldest() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Waits for the oldest slot specifically; later slots that finish first stay queued until it is
  // done.
  work_done_.wait(lock, [this] { return order_.front()->done; });
  std::unique_ptr<ChunkWork> work = std::move(order_.front()->work);
  order_.pop_front();
  return work;
}

size_t ChunkPipeline::in_flight() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return order_.size();
}

void ChunkPipeline::run_worker(size_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    // Stopping takes precedence over queued work, so chunks still in waiting_ at destruction are
    // never encoded.
    if (stopping_) return;
    std::shared_ptr<Slot> slot = std::move(waiting_.front());
    waiting_.pop_front();
    // Encoding runs unlocked so other workers and the caller can proceed; each worker touches only
    // its own encoder.
    lock.unlock();
    encoders_[index].encode(*slot->work);
    lock.lock();
    slot->done = true;
    // notify_all, since the caller waits for one particular slot and a single wake-up could miss
    // it.
    work_done_.notify_all();
  }
}

}  // namespace corv
