/*
 * Runs the daemon binary as a child process for tests and tracks it by pid_, which is -1 whenever
 * no child is known. spawn forks, sends standard output and error into the log file, optionally
 * takes on user_ and group_, and execs. start, run_to_exit and stop build on spawn and on
 * wait_exit, which polls waitpid without blocking until a deadline. Each of them falls back to
 * kill_now when the child outlives its timeout, so no unreaped child is left behind.
 */
#include "tests/daemon/daemon_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "shared/records/control_codes.h"

namespace ondrel::daemon_test {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 60s;
constexpr auto kStopTimeout = 60s;
const char* const kBinary = CORVADEL_BINARY_DIR "/driver/host/ondrel";

// Turns a waitpid status into a shell-style code: the exit code for a normal exit, or 128 plus the
// signal for a death by signal (SIGTERM 15 gives 143, SIGKILL 9 gives 137). Any other status gives
// -1.
int exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

DaemonProcess::DaemonProcess(std::string runtime_dir, std::string state_dir, std::string log_path)
    : runtime_dir_(std::move(runtime_dir)), state_dir_(std::move(state_dir)), log_path_(std::move(log_path)) {}

DaemonProcess::~DaemonProcess() { kill_now(); }

bool DaemonProcess::spawn() {
  // Opened in the parent before fork, so a failed open returns false with no child made. O_APPEND
  // keeps earlier runs' text across a restart, and O_CLOEXEC drops this descriptor at exec while
  // the dup2 copies stay open.
  const int log_fd = ::open(log_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log_fd < 0) return false;
  std::vector<std::string> args = {kBinary, "--runtime-dir", runtime_dir_, "--state-dir", state_dir_};
  args.insert(args.end(), extra_args_.begin(), extra_args_.end());
  // argv points into the strings of args, so args must stay alive until execv; both live in this
  // frame, and the child gets its own copy of that memory at fork.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(log_fd, STDERR_FILENO);
    ::dup2(log_fd, STDOUT_FILENO);
    // setgroups and setgid must come before setuid, because once root is given up the groups can
    // no longer be changed. Exit code 126 marks an identity failure and 127 a failed exec, so the
    // two can be told apart in the exit status.
    if (user_ != uid_t(-1) && (::setgroups(0, nullptr) != 0 || ::setgid(group_) != 0 || ::setuid(user_) != 0)) {
      ::_exit(126);
    }
    ::execv(kBinary, argv.data());
    ::_exit(127);
  }
  ::close(log_fd);
  // The log descriptor is already closed above, and there is no child to reap.
  if (pid < 0) return false;
  pid_ = pid;
  return true;
}

bool DaemonProcess::start() {
  // A second start while a child is tracked is refused.
  if (running() || !spawn()) return false;
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // A zero timeout makes one poll; a status here means the child has already exited and been
    // reaped, so no kill is needed.
    if (wait_exit(0ms)) return false;  // it gave up by itself
    if (auto client = connect()) {
      corv::host::RequestFrame list;
      list.control_code = corv::IOCTL_VDRIVE_LIST;
      list.output_capacity = 8 + 4 * 16;
      corv::host::AnswerFrame answer;
      // The daemon only counts as ready after a full LIST round trip ends in STATUS_SUCCESS; an
      // accepted connection alone is not enough.
      if (client->call(list, &answer, 5s) && answer.status == corv::STATUS_SUCCESS) return true;
    }
    std::this_thread::sleep_for(20ms);
  }
  // The deadline passed with the child still running: it is killed and reaped, so the object goes
  // back to having no child.
  kill_now();
  return false;
}

std::optional<int> DaemonProcess::run_to_exit(std::chrono::milliseconds timeout) {
  if (running() || !spawn()) return std::nullopt;
  std::optional<int> status = wait_exit(timeout);
  if (!status) kill_now();
  return status;
}

std::optional<int> DaemonProcess::wait_exit(std::chrono::milliseconds timeout) {
  // With no child this gives nullopt, the same value as a timeout.
  if (!running()) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // WNOHANG lets the loop check the deadline between polls; a timeout of 0 makes exactly one
    // check.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Cleared at once, because a reaped pid can be handed to another process.
      pid_ = -1;
      return exit_status(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

int DaemonProcess::stop(int signal_number) {
  if (!running()) return -1;
  ::kill(pid_, signal_number);
  // If the signal does not end the process in time, the wait returns nullopt and the process is
  // killed with SIGKILL.
  if (std::optional<int> status = wait_exit(kStopTimeout)) return *status;
  kill_now();
  return -1;
}

void DaemonProcess::kill_now() {
  if (!running()) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string DaemonProcess::log() const {
  std::ifstream in(log_path_);
  std::stringstream text;
  // Reads the whole log file on each call, so the text includes earlier runs on the same log path.
  text << in.rdbuf();
  return text.str();
}

std::unique_ptr<corv::host::ControlClient> DaemonProcess::connect() const {
  // uid_t(-1) means run_as was never called; the connection is made as the test's own user.
  if (user_ == uid_t(-1)) return corv::host::ControlClient::connect(socket_path());
  // A daemon run as another user serves (and is trusted by) that user: the
  // connection is made with it as the effective user, then root comes back.
  if (::setegid(group_) != 0 || ::seteuid(user_) != 0) return nullptr;
  auto client = corv::host::ControlClient::connect(socket_path());
  // The effective uid goes back to 0 first, because setting the group back needs root as the
  // effective user.
  [[maybe_unused]] const int back = ::seteuid(0) | ::setegid(0);
  return client;
}

}  // namespace ondrel::daemon_test
