// The daemon under a service manager: the readiness notice goes out only once
// the control sockets accept connections (and STOPPING=1 at a stop signal),
// and log lines carry syslog priorities only when standard error is the
// journal stream named by JOURNAL_STREAM.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shared/control_client/control_client.h"
#include "shared/records/control_codes.h"
#include "tests/daemon/daemon_client.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::daemon_test {
namespace {

const char* const kBinary = CORVADEL_BINARY_DIR "/driver/host/ondrel";

// ondrel with extra environment, standard error into `log_path`.
class EnvDaemon {
 public:
  EnvDaemon(const corv::testing::TempDir& dir, std::vector<std::string> environment)
      : runtime_(dir.file("run")), log_path_(dir.file("ondrel.log")) {
    const int log_fd = ::open(log_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ::fstat(log_fd, &log_stat_);
    std::vector<std::string> args = {kBinary, "--runtime-dir", runtime_, "--state-dir", dir.file("state"),
                                     "--iscsi", "off"};
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(log_fd, STDERR_FILENO);
      ::unsetenv("NOTIFY_SOCKET");
      ::unsetenv("JOURNAL_STREAM");
      for (std::string& each : environment) ::putenv(each.data());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(kBinary, argv.data());
      ::_exit(127);
    }
    ::close(log_fd);
  }
  ~EnvDaemon() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // SIGTERM (unless `signal` is false) and the exit status (-1 when it did
  // not end within 60 s).
  int stop(bool signal = true) {
    if (signal) ::kill(pid_, SIGTERM);
    for (int i = 0; i < 6000; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ::usleep(10000);
    }
    return -1;
  }

  bool answers() const {
    for (const char* name : {"ondrel", "ondrel0"}) {
      std::unique_ptr<ControlClient> client = ControlClient::connect(runtime_ + "/" + name);
      if (!client) return false;
      corv::host::RequestFrame list;
      list.control_code = corv::IOCTL_VDRIVE_LIST;
      list.output_capacity = 8 + 4 * 16;
      corv::host::AnswerFrame answer;
      if (!client->call(list, &answer) || answer.status != corv::STATUS_SUCCESS) return false;
    }
    return true;
  }

  // Polls until the log holds `text` (at most 60 s).
  bool log_shows(const std::string& text) const {
    for (int i = 0; i < 6000; ++i) {
      if (log().find(text) != std::string::npos) return true;
      ::usleep(10000);
    }
    return false;
  }
  std::string log() const {
    std::ifstream in(log_path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const struct stat& log_stat() const { return log_stat_; }

 private:
  std::string runtime_;
  std::string log_path_;
  struct stat log_stat_ {};
  pid_t pid_ = -1;
};

// A datagram socket standing for the service manager's notification socket.
class NotifySocket {
 public:
  explicit NotifySocket(std::string path) : path_(std::move(path)) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~NotifySocket() { ::close(fd_); }
  bool bound() const { return bound_; }
  const std::string& path() const { return path_; }

  // The next datagram, or "" after `timeout_ms`.
  std::string receive(int timeout_ms) {
    pollfd one = {fd_, POLLIN, 0};
    if (::poll(&one, 1, timeout_ms) != 1) return "";
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, std::size_t(n)) : "";
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST(ServiceNotify, ReadyOnlyOnceTheSocketsAnswerAndStoppingAtSigterm) {
  corv::testing::TempDir dir;
  NotifySocket notify(dir.file("notify"));
  ASSERT_TRUE(notify.bound());
  EnvDaemon daemon(dir, {"NOTIFY_SOCKET=" + notify.path()});

  const std::string ready = notify.receive(60000);
  ASSERT_NE(ready.find("READY=1"), std::string::npos) << "got '" << ready << "'\n" << daemon.log();
  // At the moment of the notice both sockets already serve requests.
  EXPECT_TRUE(daemon.answers()) << daemon.log();
  EXPECT_EQ(notify.receive(200), "") << "a second notice before any stop";

  ASSERT_EQ(daemon.stop(), 0) << daemon.log();
  EXPECT_NE(notify.receive(5000).find("STOPPING=1"), std::string::npos);
}

TEST(ServiceNotify, WithoutNotifySocketTheDaemonServesAsBefore) {
  corv::testing::TempDir dir;
  EnvDaemon daemon(dir, {});
  ASSERT_TRUE(daemon.log_shows("serving on")) << daemon.log();
  EXPECT_TRUE(daemon.answers());
  EXPECT_EQ(daemon.stop(), 0) << daemon.log();
}

// JOURNAL_STREAM names standard error's device:inode under the journal; any
// other value (another file, garbage, trailing text) leaves the lines plain.
TEST(JournalPriorities, PrefixedOnlyWhenStandardErrorIsTheNamedStream) {
  enum class Value { kThisStream, kOtherInode, kTrailingText, kGarbage };
  const struct {
    Value value;
    bool prefixed;
  } cases[] = {{Value::kThisStream, true},
               {Value::kOtherInode, false},
               {Value::kTrailingText, false},
               {Value::kGarbage, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.value));
    corv::testing::TempDir dir;
    // The log file exists before the daemon starts, so its inode is known.
    { std::ofstream touch(dir.file("ondrel.log")); }
    struct stat st;
    ASSERT_EQ(::stat(dir.file("ondrel.log").c_str(), &st), 0);
    const std::string device_inode = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    std::string value;
    switch (c.value) {
      case Value::kThisStream: value = device_inode; break;
      case Value::kOtherInode: value = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino + 1); break;
      case Value::kTrailingText: value = device_inode + "x"; break;
      case Value::kGarbage: value = "journal"; break;
    }
    EnvDaemon daemon(dir, {"JOURNAL_STREAM=" + value});
    ASSERT_TRUE(daemon.log_shows("serving on")) << daemon.log();
    ASSERT_EQ(daemon.stop(), 0) << daemon.log();
    const std::string log = daemon.log();
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      if (c.prefixed) {
        EXPECT_TRUE(line.rfind("<6>ondrel: ", 0) == 0 || line.rfind("<5>ondrel: ", 0) == 0) << line;
      } else {
        EXPECT_EQ(line.rfind("ondrel: ", 0), 0u) << line;
      }
    }
    EXPECT_GE(count, 3) << log;  // serving, stopping, stopped
  }
}

// A start that fails logs at error priority.
TEST(JournalPriorities, RefusalIsAnError) {
  corv::testing::TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("run").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(dir.file("run").c_str(), 0777), 0);  // writable by others: refused
  { std::ofstream touch(dir.file("ondrel.log")); }
  struct stat st;
  ASSERT_EQ(::stat(dir.file("ondrel.log").c_str(), &st), 0);
  EnvDaemon daemon(dir, {"JOURNAL_STREAM=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)});
  EXPECT_EQ(daemon.stop(false), 1);
  EXPECT_EQ(daemon.log().rfind("<3>ondrel: not started: runtime folder", 0), 0u) << daemon.log();
}

}  // namespace
}  // namespace ondrel::daemon_test
