#pragma once
// corvadelctl with its standard error on a pipe that the test reads, as a
// script that shows progress would see it; and the same run paced by that
// pipe and interrupted with SIGINT (Ctrl-C) at a chosen point.
//
// Pacing: before the program starts, the pipe is filled with filler bytes
// until only `room` bytes are free, and nothing is read from it until the
// interrupt point. The program can write `room` bytes of progress lines and
// then blocks in its next write, so it cannot reach its end before the signal
// however fast the machine is, and it is never further along than those
// lines say. Pipe writes of a line are atomic: a line that does not fit is
// not written at all. Room is counted with the pipe's page granularity, so up
// to one line less per page may fit.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace corv::cli::testing {

struct PipedRun {
  int exit_code = -1;  // -1 when killed, not started, or ended by a signal
  std::string out;
  std::string err;  // what the program wrote to standard error, filler removed
  bool interrupted = false;               // SIGINT was sent at the interrupt point
  uint64_t watched_bytes_at_interrupt = 0;  // size of the watched file then
};

// Where SIGINT is sent: once `watched_file` holds at least `watched_bytes`
// bytes (a folder: all its files together); with no watched file, as soon as the program has written anything
// to standard error.
struct InterruptPoint {
  std::string watched_file;
  uint64_t watched_bytes = 0;
};

// corvadelctl `args` to its end, standard input /dev/null, no controlling
// terminal, standard output through a file in `scratch`.
PipedRun run_with_stderr_on_pipe(const std::vector<std::string>& args, const std::string& scratch,
                                 std::chrono::seconds timeout = std::chrono::seconds(120));

// The paced run described above. When the interrupt point is never reached
// (the program ended first, or the timeout passed) `interrupted` stays false.
PipedRun run_interrupted(const std::vector<std::string>& args, const std::string& scratch, std::size_t room,
                         const InterruptPoint& point, std::chrono::seconds timeout = std::chrono::seconds(120));

}  // namespace corv::cli::testing
