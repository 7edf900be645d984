/*
 * Runs ondrel as a child process for the iSCSI tests and drives corvadelctl against the same
 * runtime and state folders inside a private temporary directory. start forks and execs the daemon
 * with its output appended to ondrel.log. It then polls that log until the portal line (or the
 * not-started line) appears, the child exits, or 30 s pass. stop sends SIGTERM and waits with a
 * bound; the destructor calls it, so a test that never stops the daemon still ends the process.
 * ctl passes the same folder flags plus a private config home, so the CLI works against this
 * daemon's folders.
 */
#include "tests/iscsi/target_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/corvadelctl/processes.h"

namespace corv::iscsi::testing {
namespace {

constexpr char kDaemonPath[] = CORVADEL_BINARY_DIR "/driver/host/ondrel";
constexpr char kCtlPath[] = CORVADEL_BINARY_DIR "/tray/cli/corvadelctl";

// Reads the whole file as bytes; a log that does not exist yet gives an empty string, which
// start's polling treats as nothing logged yet.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::string target_of(uint32_t drive_id) { return "iqn.2026-12.org.corvadel:drive" + std::to_string(drive_id); }

// The scratch folder is the working directory ctl gives corvadelctl.
TargetDaemon::TargetDaemon(std::vector<std::string> extra_args) : extra_args_(std::move(extra_args)) {
  ::mkdir(dir_.file("scratch").c_str(), 0700);
}

TargetDaemon::~TargetDaemon() { stop(); }

std::string TargetDaemon::log() const { return slurp(dir_.file("ondrel.log")); }

bool TargetDaemon::start(bool expect_portal) {
  std::vector<std::string> args = {kDaemonPath, "--runtime-dir", dir_.file("run"), "--state-dir",
                                   dir_.file("state"), "--iscsi", "127.0.0.1:0",
                                   // No pings unless a test asks: a libiscsi session answers
                                   // them only inside its next call, which a slow run may delay.
                                   "--iscsi-ping", "0"};
  // Extra arguments come after the defaults.
  args.insert(args.end(), extra_args_.begin(), extra_args_.end());
  const std::string log_path = dir_.file("ondrel.log");
  pid_ = ::fork();
  if (pid_ < 0) return false;
  // Child side: stdin from /dev/null, stdout and stderr appended to the log so log() sees
  // everything; if execv returns, _exit(127) ends the child without running the parent's
  // destructors.
  if (pid_ == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(null, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    // execv wants a null-terminated array of mutable char pointers; they point into the child's
    // args, which live until execv replaces the process.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The daemon logs the portal once it listens; port 0 lets the system pick.
  const std::regex portal("iSCSI target on 127\\.0\\.0\\.1:([0-9]+)");
  // Re-reads the whole log every 20 ms rather than tracking an offset.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::smatch match;
    const std::string text = log();
    // With expect_portal false, success is the daemon's word that the target did not start; a
    // portal line is not looked for then.
    if (!expect_portal && text.find("iSCSI target not started") != std::string::npos) return true;
    if (expect_portal && std::regex_search(text, match, portal)) {
      port_ = uint16_t(std::stoul(match[1]));
      return true;
    }
    int status = 0;
    // A child that already exited ends the wait with false; pid_ is cleared so running() and
    // stop() see no process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The deadline passed without the expected line while the daemon may still run, so it is stopped
  // before returning false.
  stop();
  return false;
}

int TargetDaemon::stop() {
  // No child to stop (never started, start failed, or already stopped): -1.
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  // wait_or_kill is given a 30 s deadline and its result is returned as the exit code.
  const int code = corv::cli::testing::wait_or_kill(pid_, std::chrono::steady_clock::now() + std::chrono::seconds(30));
  pid_ = -1;
  return code;
}

bool TargetDaemon::ctl(const std::vector<std::string>& args, std::string* output) {
  // Folder flags come first, then the caller's subcommand: {"mount", "1", image} runs as
  // "--runtime-dir <dir>/run --state-dir <dir>/state mount 1 <image>".
  std::vector<std::string> full = {"--runtime-dir", dir_.file("run"), "--state-dir", dir_.file("state")};
  full.insert(full.end(), args.begin(), args.end());
  corv::cli::testing::RunOptions options;
  options.environment.push_back("XDG_CONFIG_HOME=" + dir_.file("config"));
  const corv::cli::testing::RunResult result =
      corv::cli::testing::run_program(kCtlPath, full, dir_.file("scratch"), options);
  // Standard output and standard error are joined so failure messages show both.
  if (output != nullptr) *output = result.out + result.err;
  return result.exit_code == 0;
}

}  // namespace corv::iscsi::testing
