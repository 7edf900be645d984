#pragma once
// The ondrel daemon as a real process for end-to-end tests: started on the
// runtime and state folders given, its standard error kept in a log file,
// always stopped and reaped (SIGKILL as the last resort) when the object goes.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/control_client/control_client.h"

namespace ondrel::daemon_test {

class DaemonProcess {
 public:
  DaemonProcess(std::string runtime_dir, std::string state_dir, std::string log_path);
  ~DaemonProcess();
  DaemonProcess(const DaemonProcess&) = delete;
  DaemonProcess& operator=(const DaemonProcess&) = delete;

  // Starts the daemon and waits until it answers IOCTL_VDRIVE_LIST on its
  // socket. False (the process stopped and reaped) when it exits or does not
  // answer in time.
  bool start();
  // Starts the daemon and waits for it to end by itself; its exit status, or
  // nullopt when it kept running (it is then killed).
  std::optional<int> run_to_exit(std::chrono::milliseconds timeout);
  // Sends `signal_number` and waits for the exit: the exit status (128 + n for
  // a death by signal n), or -1 when it did not end in time (then killed).
  int stop(int signal_number);
  // SIGKILL and reap, no questions asked.
  void kill_now();

  // Arguments added after the folders at the next start (e.g. "--pid-file").
  void set_extra_args(std::vector<std::string> args) { extra_args_ = std::move(args); }
  // Runs the daemon as this user and group (set in the child before exec; the
  // test runs as root). Its log file is made before, by the test's user.
  void run_as(uid_t user, gid_t group) {
    user_ = user;
    group_ = group;
  }

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Whether the process is still there; reaps it when it ended by itself.
  bool alive() { return running() && !wait_exit(std::chrono::milliseconds(0)); }
  std::string socket_path(const char* name = "ondrel") const { return runtime_dir_ + "/" + name; }
  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& state_dir() const { return state_dir_; }
  // Everything the daemon wrote to standard error so far.
  std::string log() const;

  std::unique_ptr<corv::host::ControlClient> connect() const;

 private:
  bool spawn();
  // Exit status once the process ended within `timeout`; reaps it.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);

  std::string runtime_dir_;
  std::string state_dir_;
  std::string log_path_;
  pid_t pid_ = -1;
  std::vector<std::string> extra_args_;
  uid_t user_ = uid_t(-1);
  gid_t group_ = gid_t(-1);
};

}  // namespace ondrel::daemon_test
