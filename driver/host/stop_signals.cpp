/*
 * Turns SIGTERM, SIGINT and SIGHUP into bytes on a self-pipe. The handler writes the signal number
 * to the pipe's write end, published in a global atomic, and wait_for reads one byte per stop from
 * the read end. install claims that global slot with a compare-exchange, so at most one object
 * exists. The destructor restores the saved handlers before clearing the slot and closing the
 * pipe.
 */
#include "driver/host/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace corv::host {
namespace {

// The write end the handler reports to; -1 while no object exists.
std::atomic<int> g_report_fd{-1};
// Handlers in force before install, put back by the destructor.
struct sigaction g_previous_term;
struct sigaction g_previous_int;
struct sigaction g_previous_hup;

void on_stop_signal(int number) {
  const int saved = errno;  // a handler must leave errno as it found it
  const int fd = g_report_fd.load();
  if (fd >= 0) {
    // The signal number travels as one byte; request_stop writes 0, so 0 marks a stop from code.
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

std::unique_ptr<StopSignals> StopSignals::install() {
  int fds[2];
  // Both ends non-blocking: the handler never waits on a full pipe, and wait_for can try a read
  // before polling.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  int expected = -1;
  // Fails when the slot already holds a descriptor, i.e. another object exists.
  if (!g_report_fd.compare_exchange_strong(expected, fds[1])) {
    ::close(fds[0]);
    ::close(fds[1]);
    return nullptr;
  }
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGTERM, &action, &g_previous_term) != 0 || ::sigaction(SIGINT, &action, &g_previous_int) != 0 ||
      ::sigaction(SIGHUP, &action, &g_previous_hup) != 0) {
    g_report_fd.store(-1);
    ::close(fds[0]);
    ::close(fds[1]);
    return nullptr;
  }
  std::unique_ptr<StopSignals> made(new StopSignals());
  made->read_fd_ = fds[0];
  made->write_fd_ = fds[1];
  return made;
}

StopSignals::~StopSignals() {
  ::sigaction(SIGTERM, &g_previous_term, nullptr);
  ::sigaction(SIGINT, &g_previous_int, nullptr);
  ::sigaction(SIGHUP, &g_previous_hup, nullptr);
  g_report_fd.store(-1);
  ::close(read_fd_);
  ::close(write_fd_);
}

bool StopSignals::wait_for(std::chrono::milliseconds timeout, int* signal_number) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    unsigned char byte = 0;
    // Each call consumes one byte, so stops that arrived earlier are reported by later calls in
    // order.
    if (::read(read_fd_, &byte, 1) == 1) {
      if (signal_number != nullptr) *signal_number = byte;
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative remainder ends the wait; with exactly 0 ms left, poll returns at once and one
    // more read is tried.
    if (left.count() < 0) return false;
    pollfd one = {read_fd_, POLLIN, 0};
    ::poll(&one, 1, static_cast<int>(left.count()));
  }
}

int StopSignals::wait() {
  int number = 0;
  while (!wait_for(std::chrono::hours(1), &number)) {
  }
  return number;
}

void StopSignals::request_stop() {
  const unsigned char byte = 0;
  [[maybe_unused]] ssize_t written = ::write(write_fd_, &byte, 1);
}

}  // namespace corv::host
