#pragma once
// Encodes chunks on a small pool of worker threads while the caller reads
// ahead, and hands the results back strictly in submission order, so the
// file written from them is the same for any number of threads.
//
// Invariants: `order_` holds every submitted and not yet taken chunk in
// submission order; `waiting_` the ones no worker has started. Both, and each
// slot's `done`, are guarded by `mutex_`. A slot's work belongs to the worker
// that took it from `waiting_` until `done` is set, then to the caller.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tray/containers/uif/chunk_encoder.h"

namespace corv {

class ChunkPipeline {
 public:
  // One worker thread per encoder; with a single encoder no thread is
  // started and chunks are encoded by submit() itself.
  explicit ChunkPipeline(std::vector<ChunkEncoder> encoders);
  ~ChunkPipeline();  // stops the workers; chunks not taken are dropped
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;

  void submit(std::unique_ptr<ChunkWork> work);
  // The oldest chunk not yet taken, once encoded. REQUIRES: in_flight() > 0.
  std::unique_ptr<ChunkWork> take_oldest();
  size_t in_flight() const;

 private:
  struct Slot {
    std::unique_ptr<ChunkWork> work;
    bool done = false;
  };
  void run_worker(size_t index);

  std::vector<ChunkEncoder> encoders_;
  std::vector<std::thread> workers_;
  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  std::deque<std::shared_ptr<Slot>> order_;
  std::deque<std::shared_ptr<Slot>> waiting_;
  bool stopping_ = false;
};

}  // namespace corv
