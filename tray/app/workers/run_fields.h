#pragma once
// The two fields through which a dialog and its worker talk during a run: the
// result code (0 = success), written by the worker and read after it ended,
// and the cancel request, one byte written by the dialog (or a signal
// handler) and polled by the worker. Atomic so that the polling is defined
// behaviour; no lock is taken.
#include <atomic>
#include <cstdint>

namespace corv::app {

struct RunFields {
  std::atomic<int32_t> result{0};
  std::atomic<uint8_t> cancel{0};

  bool cancel_requested() const { return cancel.load(std::memory_order_relaxed) != 0; }
  void request_cancel() { cancel.store(1, std::memory_order_relaxed); }
  // Clears both, at the start and at the end of a run.
  void clear() {
    result.store(0, std::memory_order_relaxed);
    cancel.store(0, std::memory_order_relaxed);
  }
};

}  // namespace corv::app
