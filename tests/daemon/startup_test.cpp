// Starting the daemon: folders that are not its own are refused, a state
// folder is never shared by two daemons, a start that fails says which folder
// and why, and --pid-file lives exactly as long as the daemon.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/daemon/daemon_fixture.h"

namespace ondrel::daemon_test {
namespace {

using namespace std::chrono_literals;
// Owner and group given to a folder in the other-user case. The expected reason "belongs to user
// 65534" repeats this uid, so the two must change together.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Members are initialised in declaration order, so dir_ exists before run_ and state_ are built
// from it. Neither path is created here; the daemon or a test case makes them.
class StartupTest : public ::testing::Test {
 protected:
  corv::testing::TempDir dir_;
  std::string run_ = dir_.file("run");
  std::string state_ = dir_.file("state");
};

TEST_F(StartupTest, FoldersThatAreNotPrivateAreRefusedWithTheFolderAndTheReason) {
  // make builds the bad folder at its first argument. Its second argument is a separate folder
  // that a symbolic link can point to.
  struct Case {
    const char* name;
    bool state_side;  // the state folder is the bad one, else the runtime folder
    void (*make)(const std::string& path, const std::string& elsewhere);
    const char* reason;
  };
  const Case cases[] = {
      {"state folder is a file", true,
       [](const std::string& p, const std::string&) { std::ofstream(p) << "x"; }, "is not a folder"},
      {"state folder is a symbolic link", true,
       [](const std::string& p, const std::string& e) {
         ::mkdir(e.c_str(), 0700);
         // A failing ASSERT inside the lambda returns from the lambda only. The loop still starts
         // the daemon and checks its refusal.
         ASSERT_EQ(::symlink(e.c_str(), p.c_str()), 0);
       },
       "symbolic link"},
      {"state folder writable by others", true,
       [](const std::string& p, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         ::chmod(p.c_str(), 0777);
       },
       "other users may write"},
      {"runtime folder is a symbolic link", false,
       [](const std::string& p, const std::string& e) {
         ::mkdir(e.c_str(), 0700);
         ASSERT_EQ(::symlink(e.c_str(), p.c_str()), 0);
       },
       "symbolic link"},
      {"runtime folder of another user", false,
       [](const std::string& p, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         ASSERT_EQ(::chown(p.c_str(), kNobody, kNogroup), 0);
       },
       "belongs to user 65534"},
      {"runtime folder writable by its group", false,
       [](const std::string& p, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         ::chmod(p.c_str(), 0770);
       },
       "other users may write"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Handing a folder to another user needs root, so that case is skipped for other users. index
    // only advances for the cases that run.
    if (::geteuid() != 0 && std::string(c.name).find("another user") != std::string::npos) continue;
    // Each case gets its own base folder, so one case's leftovers cannot affect the next.
    const std::string base = dir_.file("case" + std::to_string(index++));
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    const std::string run = base + "/run", state = base + "/state";
    // Only one of the two folders is made bad. The other does not exist yet and is left for the
    // daemon to create.
    const std::string& bad = c.state_side ? state : run;
    c.make(bad, base + "/elsewhere");
    DaemonProcess daemon(run, state, base + "/ondrel.log");
    EXPECT_EQ(daemon.run_to_exit(60s), std::optional<int>(1)) << daemon.log();
    const std::string log = daemon.log();
    EXPECT_NE(log.find(bad), std::string::npos) << log;
    EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    // The refusal must be given in words; a log holding only a raw "status 0x…" code fails this
    // check.
    EXPECT_EQ(log.find("status 0x"), std::string::npos) << "a bare status: " << log;
    // For a runtime-folder link, the daemon must not have created its "ondrel" socket in the
    // folder the link points to.
    if (!c.state_side) {
      struct stat st;
      EXPECT_NE(::lstat((base + "/elsewhere/ondrel").c_str(), &st), 0) << "a socket was made through the link";
    }
  }
}

// The second daemon has its own runtime folder but the same state folder. It is refused while the
// first one runs, and the same object starts once the first has stopped, so the claim on the
// folder ends with the process.
TEST_F(StartupTest, SecondDaemonOnTheSameStateFolderIsRefused) {
  DaemonProcess first(run_, state_, dir_.file("first.log"));
  ASSERT_TRUE(first.start()) << first.log();
  DaemonProcess second(dir_.file("run2"), state_, dir_.file("second.log"));
  EXPECT_EQ(second.run_to_exit(60s), std::optional<int>(1)) << second.log();
  EXPECT_NE(second.log().find("another ondrel uses the state folder " + state_), std::string::npos) << second.log();
  EXPECT_TRUE(first.alive());
  EXPECT_EQ(first.stop(SIGTERM), 0) << first.log();
  // Once the first one is gone, the folder is free again.
  ASSERT_TRUE(second.start()) << second.log();
  EXPECT_EQ(second.stop(SIGTERM), 0);
}

// Returns only the first line, which for the pid file is the number written by the daemon.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

// All three stop signals must end with exit status 0 and remove the pid file. The run and state
// folders are reused on each pass, so every start also shows that the previous stop left them
// usable.
TEST_F(StartupTest, PidFileIsWrittenAndRemovedAndEachStopSignalEndsInOrder) {
  const std::string pid_path = dir_.file("ondrel.pid");
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    DaemonProcess daemon(run_, state_, dir_.file("ondrel.log"));
    daemon.set_extra_args({"--pid-file", pid_path});
    ASSERT_TRUE(daemon.start()) << daemon.log();
    EXPECT_EQ(file_text(pid_path), std::to_string(daemon.pid()));
    EXPECT_EQ(daemon.stop(signal_number), 0) << daemon.log();
    struct stat st;
    EXPECT_NE(::lstat(pid_path.c_str(), &st), 0) << "pid file left behind";
  }
}

// The pid file path is a link to an existing file. The daemon must exit with status 1, name the
// link in its log, and leave the target's text as it was.
TEST_F(StartupTest, PidFileThatIsASymbolicLinkIsNotFollowed) {
  const std::string target = dir_.file("precious");
  { std::ofstream(target) << "keep me"; }
  const std::string pid_path = dir_.file("ondrel.pid");
  ASSERT_EQ(::symlink(target.c_str(), pid_path.c_str()), 0);
  DaemonProcess daemon(run_, state_, dir_.file("ondrel.log"));
  daemon.set_extra_args({"--pid-file", pid_path});
  EXPECT_EQ(daemon.run_to_exit(60s), std::optional<int>(1)) << daemon.log();
  EXPECT_NE(daemon.log().find("symbolic link"), std::string::npos) << daemon.log();
  EXPECT_EQ(file_text(target), "keep me");
}

}  // namespace
}  // namespace ondrel::daemon_test
