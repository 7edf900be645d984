#pragma once
// The programs under test as processes: corvadelctl run to completion with its
// output captured, and the ondrel daemon started on private folders and
// stopped again. Every wait is bounded; a process that overstays is killed
// and reaped.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace corv::cli::testing {

inline constexpr char kDaemonPath[] = CORVADEL_BINARY_DIR "/driver/host/ondrel";
inline constexpr char kCtlPath[] = CORVADEL_BINARY_DIR "/tray/cli/corvadelctl";

struct RunResult {
  int exit_code = -1;  // -1 when killed or not started
  std::string out;
  std::string err;
};

struct RunOptions {
  std::vector<std::string> environment;  // "NAME=value" added to (or replacing in) ours
  std::string working_directory;         // empty: ours
  std::chrono::seconds timeout{60};
};

// Runs `program` with `args`, standard input from /dev/null, output captured
// through files in `scratch` (a folder the caller removes).
RunResult run_program(const std::string& program, const std::vector<std::string>& args, const std::string& scratch,
                      const RunOptions& options = {});

// Waits for `pid` to end until `deadline`; kills it (SIGKILL) when it does not.
// The exit code, or -1 when it was killed or died of a signal.
int wait_or_kill(pid_t pid, std::chrono::steady_clock::time_point deadline);

// ondrel on a runtime and a state folder.
class Daemon {
 public:
  Daemon(std::string runtime_directory, std::string state_directory, std::string log_path);
  ~Daemon();
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  // The program to run instead of the build's ondrel (an installed copy).
  void set_program(std::string path) { program_ = std::move(path); }
  // Starts it and waits until its socket answers. False when it did not.
  bool start();
  // SIGTERM and a bounded wait. Its exit code (0 after an orderly stop).
  int stop();
  bool running() const { return pid_ > 0; }
  std::string log() const;

 private:
  std::string runtime_directory_;
  std::string state_directory_;
  std::string log_path_;
  std::string program_ = kDaemonPath;
  pid_t pid_ = -1;
};

}  // namespace corv::cli::testing
