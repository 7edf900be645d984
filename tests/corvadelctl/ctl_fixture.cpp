/*
 * Gives each test a private daemon and runs corvadelctl against the same runtime and state
 * folders. SetUp only names the run, state and config folders; it creates scratch, which is the
 * working folder of every ctl run. The daemon object is made on the first start_daemon and kept,
 * so later calls restart it on the same folders and log. TearDown stops it only while it runs, so
 * a test may stop it first without a second failure.
 */
#include "tests/corvadelctl/ctl_fixture.h"

#include <sys/stat.h>

#include <sstream>
#include <thread>

namespace corv::cli::testing {

void CtlTest::SetUp() {
  runtime_ = dir_.file("run");
  state_ = dir_.file("state");
  config_ = dir_.file("config");
  scratch_ = dir_.file("scratch");
  ASSERT_EQ(::mkdir(scratch_.c_str(), 0700), 0);
}

void CtlTest::TearDown() { stop_daemon(); }

void CtlTest::start_daemon() {
  if (!daemon_) daemon_ = std::make_unique<Daemon>(runtime_, state_, dir_.file("ondrel.log"));
  ASSERT_TRUE(daemon_->start()) << daemon_->log();
}

void CtlTest::stop_daemon() {
  if (daemon_ && daemon_->running()) {
    EXPECT_EQ(daemon_->stop(), 0) << daemon_->log();
  }
}

RunResult CtlTest::ctl(const std::vector<std::string>& args, RunOptions options) {
  std::vector<std::string> full = {"--runtime-dir", runtime_, "--state-dir", state_};
  full.insert(full.end(), args.begin(), args.end());
  // Settings are read from the test's own config folder, not the user's.
  options.environment.push_back("XDG_CONFIG_HOME=" + config_);
  return run_program(kCtlPath, full, scratch_, options);
}

std::vector<std::string> CtlTest::list() {
  const RunResult result = ctl({"list"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::string> lines;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool CtlTest::list_becomes(const std::vector<std::string>& expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const std::vector<std::string> lines = list();
    if (lines == expected) return true;
    if (std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << "list stayed " << ::testing::PrintToString(lines) << ", expected "
                    << ::testing::PrintToString(expected);
      return false;
    }
    // Checks every 100 ms, so the 30 s deadline allows about 300 list runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string CtlTest::iso_image(const std::string& name) {
  const std::string path = corv::testing::make_iso9660_image(dir_, name, 1, 8192);
  EXPECT_FALSE(path.empty()) << "xorriso failed";
  return path;
}

}  // namespace corv::cli::testing
