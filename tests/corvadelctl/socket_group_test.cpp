// ondrel --socket-group end to end, with throwaway users: the daemon runs as
// its own user, a member of the group (a supplementary one) lists and mounts
// through corvadelctl, and a user outside the group is refused with a clear
// message. The test runs as root; without useradd it is skipped, saying so.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/corvadelctl/processes.h"
#include "tests/support/disc_fixtures.h"

namespace corv::cli::testing {
namespace {

bool have(const char* program) { return ::access(program, X_OK) == 0; }

int shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Throwaway group and users, removed again when the test ends.
class ThrowawayAccounts {
 public:
  ThrowawayAccounts() : suffix_(std::to_string(::getpid() % 100000)) {}
  ~ThrowawayAccounts() {
    for (const std::string& user : users_) shell("userdel " + user);
    if (!group_.empty()) shell("groupdel " + group_);
  }
  bool add_group(const std::string& name) {
    group_ = name + suffix_;
    return shell("groupadd " + group_) == 0;
  }
  // A user without a home folder; `extra` are useradd options.
  bool add_user(const std::string& name, const std::string& extra, std::string* made) {
    *made = name + suffix_;
    users_.push_back(*made);
    return shell("useradd -M -s /usr/sbin/nologin " + extra + " " + *made) == 0;
  }
  const std::string& group() const { return group_; }

 private:
  std::string suffix_;
  std::string group_;
  std::vector<std::string> users_;
};

uid_t uid_of(const std::string& user) {
  const passwd* entry = ::getpwnam(user.c_str());
  return entry != nullptr ? entry->pw_uid : uid_t(-1);
}

gid_t gid_of(const std::string& group) {
  const struct group* entry = ::getgrnam(group.c_str());
  return entry != nullptr ? entry->gr_gid : gid_t(-1);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SocketGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make throwaway users";
    if (!have("/usr/sbin/useradd") || !have("/usr/sbin/groupadd") || !have("/usr/bin/setpriv")) {
      GTEST_SKIP() << "useradd, groupadd or setpriv is not available: the --socket-group test cannot run";
    }
    // Everyone may pass through the test's folder to the daemon's.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  }

  void TearDown() override {
    if (daemon_pid_ > 0) {
      ::kill(daemon_pid_, SIGTERM);
      ::waitpid(daemon_pid_, nullptr, 0);
    }
  }

  // Starts ondrel as `user` (primary group `gid`) on folders below one it owns.
  bool start_daemon_as(uid_t user, gid_t gid, const std::vector<std::string>& extra) {
    const std::string home = dir_.file("srv");
    if (::mkdir(home.c_str(), 0755) != 0 || ::chown(home.c_str(), user, gid) != 0) return false;
    runtime_ = home + "/run";
    log_ = dir_.file("ondrel.log");
    const int log_fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    std::vector<std::string> args = {kDaemonPath, "--runtime-dir", runtime_, "--state-dir", home + "/state",
                                     "--iscsi", "off"};
    args.insert(args.end(), extra.begin(), extra.end());
    daemon_pid_ = ::fork();
    if (daemon_pid_ == 0) {
      ::dup2(log_fd, STDERR_FILENO);
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(user) != 0) ::_exit(126);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(kDaemonPath, argv.data());
      ::_exit(127);
    }
    ::close(log_fd);
    for (int i = 0; i < 6000; ++i) {
      if (read_text(log_).find("serving on") != std::string::npos) return true;
      if (::waitpid(daemon_pid_, nullptr, WNOHANG) == daemon_pid_) {
        daemon_pid_ = -1;
        return false;
      }
      ::usleep(10000);
    }
    return false;
  }

  // corvadelctl as `user` with its groups from the group database.
  RunResult ctl_as(const std::string& user, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--reuid=" + user, "--regid=" + std::to_string(::getpwnam(user.c_str())->pw_gid),
                                    "--init-groups", kCtlPath, "--runtime-dir", runtime_};
    all.insert(all.end(), args.begin(), args.end());
    const std::string scratch = dir_.file("scratch");
    ::mkdir(scratch.c_str(), 0700);
    RunOptions options;
    options.environment = {"HOME=" + dir_.path(), "XDG_CONFIG_HOME=" + scratch, "XDG_STATE_HOME=" + scratch};
    return run_program("/usr/bin/setpriv", all, scratch, options);
  }

  // Destroyed after TearDown has stopped the daemon, so its user can go.
  ThrowawayAccounts accounts_;
  corv::testing::TempDir dir_;
  std::string runtime_;
  std::string log_;
  pid_t daemon_pid_ = -1;
};

TEST_F(SocketGroupTest, MembersAreServedAndOthersRefused) {
  ThrowawayAccounts& accounts = accounts_;
  std::string daemon_user, member, outsider;
  ASSERT_TRUE(accounts.add_group("cvgrp"));
  ASSERT_TRUE(accounts.add_user("cvdmn", "-g " + accounts.group(), &daemon_user));
  ASSERT_TRUE(accounts.add_user("cvmbr", "-U -G " + accounts.group(), &member));
  ASSERT_TRUE(accounts.add_user("cvout", "-U", &outsider));
  const gid_t group = gid_of(accounts.group());

  ASSERT_TRUE(start_daemon_as(uid_of(daemon_user), group, {"--socket-group", accounts.group()})) << read_text(log_);

  // Sockets 0660 and the folder 0750, both with the group; the folder still
  // belongs to the daemon's user alone.
  struct stat st;
  ASSERT_EQ(::stat((runtime_ + "/ondrel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(st.st_gid, group);
  ASSERT_EQ(::stat(runtime_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_uid, uid_of(daemon_user));

  // The member trusts a daemon that owns the group's socket, and is served.
  RunResult count = ctl_as(member, {"count", "1"});
  EXPECT_EQ(count.exit_code, 0) << count.err << read_text(log_);
  bool listed = false;
  for (int i = 0; i < 300 && !listed; ++i) {
    const RunResult list = ctl_as(member, {"list"});
    ASSERT_EQ(list.exit_code, 0) << list.err << read_text(log_);
    listed = list.out.rfind("1\t", 0) == 0;
    if (!listed) ::usleep(100000);
  }
  EXPECT_TRUE(listed);

  // The outsider cannot even reach the socket, and is told why.
  const RunResult refused = ctl_as(outsider, {"list"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("Access to the socket was refused"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(runtime_ + "/ondrel"), std::string::npos) << refused.err;
}

// Without the option the sockets stay the daemon user's alone, group or not.
TEST_F(SocketGroupTest, WithoutTheOptionAMemberIsRefused) {
  ThrowawayAccounts& accounts = accounts_;
  std::string daemon_user, member;
  ASSERT_TRUE(accounts.add_group("cvgrp"));
  ASSERT_TRUE(accounts.add_user("cvdmn", "-g " + accounts.group(), &daemon_user));
  ASSERT_TRUE(accounts.add_user("cvmbr", "-U -G " + accounts.group(), &member));
  ASSERT_TRUE(start_daemon_as(uid_of(daemon_user), gid_of(accounts.group()), {})) << read_text(log_);

  struct stat st;
  ASSERT_EQ(::stat((runtime_ + "/ondrel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  const RunResult refused = ctl_as(member, {"list"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("Access to the socket was refused"), std::string::npos) << refused.err;
}

// An unknown group is a bad command line, before anything is made.
TEST_F(SocketGroupTest, UnknownGroupIsABadCommandLine) {
  const RunResult run = run_program(kDaemonPath,
                                    {"--runtime-dir", dir_.file("run"), "--state-dir", dir_.file("state"),
                                     "--socket-group", "no-such-group-cv"},
                                    dir_.path());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("there is no group 'no-such-group-cv'"), std::string::npos) << run.err;
  EXPECT_NE(::access(dir_.file("run").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace corv::cli::testing
