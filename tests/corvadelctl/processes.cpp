/*
 * Runs the programs under test as child processes whose standard input is /dev/null and whose
 * outputs go to files that are read back afterwards. spawn builds the argument and environment
 * arrays before forking, so the child only redirects, calls setsid and execs. run_program and
 * Daemon::stop both end in wait_or_kill, which polls waitpid and kills at a deadline, so no wait
 * is unbounded. Daemon::start counts the daemon as ready once a connect to the socket "ondrel" in
 * its runtime folder succeeds.
 */
#include "tests/corvadelctl/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "shared/control_client/socket_io.h"

// The process's environment list, which environment_with copies.
extern char** environ;

namespace corv::cli::testing {
namespace {

// One polling step for both waiting for an exit and waiting for the daemon's socket.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr auto kDaemonStartPatience = std::chrono::seconds(60);
constexpr auto kDaemonStopPatience = std::chrono::seconds(30);

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Our environment with `overrides` applied ("NAME=value" replaces NAME).
std::vector<std::string> environment_with(const std::vector<std::string>& overrides) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    // An override replaces by name: with {"HOME=/x"} our HOME entry is dropped and HOME=/x is
    // appended at the end.
    for (const std::string& o : overrides) replaced |= o.substr(0, o.find('=')) == name;
    if (!replaced) result.push_back(text);
  }
  result.insert(result.end(), overrides.begin(), overrides.end());
  return result;
}

// The pointers point into texts' buffers, so texts must outlive the result; the trailing nullptr
// ends the array as exec requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Forks and execs; in the child standard input is /dev/null and the outputs
// go to the given files. -1 when the fork fails.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& out_path, const std::string& err_path, const std::string& working_directory) {
  std::vector<std::string> argv_texts = {program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  // Everything is allocated before fork, so the child needs no allocation.
  std::vector<std::string> env_texts = environment_with(env);
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Child: only async-signal-safe calls from here.
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Exit 126 marks a failed setup in the child, apart from 127 for a failed exec.
  if (in < 0 || out < 0 || err < 0) ::_exit(126);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  if (!working_directory.empty() && ::chdir(working_directory.c_str()) != 0) ::_exit(126);
  ::setsid();  // no controlling terminal: a password prompt finds none
  ::execve(program.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

}  // namespace

int wait_or_kill(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // waitpid is retried after EINTR; any other error, such as pid not being a child, gives -1 at
    // once.
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // A child that died of a signal also yields -1, like one that was killed here.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args, const std::string& scratch,
                      const RunOptions& options) {
  static int serial = 0;
  // The counter gives each call its own file names, so runs in one scratch folder never share
  // output files.
  const std::string base = scratch + "/run" + std::to_string(++serial);
  RunResult result;
  const pid_t pid = spawn(program, args, options.environment, base + ".out", base + ".err", options.working_directory);
  // A failed fork returns the default result: exit code -1 and empty outputs.
  if (pid < 0) return result;
  result.exit_code = wait_or_kill(pid, std::chrono::steady_clock::now() + options.timeout);
  result.out = slurp(base + ".out");
  result.err = slurp(base + ".err");
  ::unlink((base + ".out").c_str());
  ::unlink((base + ".err").c_str());
  return result;
}

Daemon::Daemon(std::string runtime_directory, std::string state_directory, std::string log_path)
    : runtime_directory_(std::move(runtime_directory)),
      state_directory_(std::move(state_directory)),
      log_path_(std::move(log_path)) {}

Daemon::~Daemon() { stop(); }

bool Daemon::start() {
  // A second start on a running daemon does nothing and reports success.
  if (running()) return true;
  // Standard output goes to log_path_ and standard error to log_path_ with ".err" appended; log()
  // joins the two.
  pid_ = spawn(program_, {"--runtime-dir", runtime_directory_, "--state-dir", state_directory_}, {}, log_path_,
               log_path_ + ".err", "");
  if (pid_ < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + kDaemonStartPatience;
  const std::string socket = runtime_directory_ + "/ondrel";
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = host::connect_unix(socket);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    int status = 0;
    // A daemon that exits before its socket answers makes start fail at once, reaped here, instead
    // of waiting out the whole minute.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // it gave up
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // On timeout the daemon is stopped, which kills and reaps it if SIGTERM is not enough.
  stop();
  return false;
}

int Daemon::stop() {
  // SIGTERM first, SIGKILL after 30 seconds; pid_ is reset in either case, so a later start spawns
  // a new process.
  if (!running()) return -1;
  ::kill(pid_, SIGTERM);
  const int code = wait_or_kill(pid_, std::chrono::steady_clock::now() + kDaemonStopPatience);
  pid_ = -1;
  return code;
}

std::string Daemon::log() const { return slurp(log_path_) + slurp(log_path_ + ".err"); }

}  // namespace corv::cli::testing
