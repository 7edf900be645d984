#pragma once
// SIGTERM, SIGINT and SIGHUP as an orderly stop: while a StopSignals object exists,
// these signals no longer end the process; they wake wait() instead, and the
// daemon then stops in order. request_stop() does the same from code (a
// "quit" request, tests).
//
// At most one object exists at a time; the previous handlers come back when it
// is destroyed.
#include <chrono>
#include <memory>

namespace corv::host {

class StopSignals {
 public:
  // Null when another object exists or the handlers cannot be installed.
  static std::unique_ptr<StopSignals> install();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Blocks until a stop arrives; returns the signal number (0 for request_stop).
  int wait();
  // Same for at most `timeout`; false when nothing arrived.
  bool wait_for(std::chrono::milliseconds timeout, int* signal_number);
  void request_stop();

 private:
  StopSignals() = default;
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace corv::host
