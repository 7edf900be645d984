#pragma once
// A private daemon and corvadelctl runs against it: runtime, state, settings
// and scratch folders inside one fresh temporary folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/corvadelctl/processes.h"
#include "tests/support/disc_fixtures.h"

namespace corv::cli::testing {

class CtlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts (or restarts) the daemon on the test's folders.
  void start_daemon();
  void stop_daemon();

  // corvadelctl with --runtime-dir and --state-dir of the test, and
  // XDG_CONFIG_HOME in the test's folder.
  RunResult ctl(const std::vector<std::string>& args, RunOptions options = {});
  // The lines "list" prints (fails the test when list fails).
  std::vector<std::string> list();
  // Polls "list" until it prints `expected` (the daemon sets up new drives
  // and their letters in the background); at most 30 s.
  bool list_becomes(const std::vector<std::string>& expected);

  std::string iso_image(const std::string& name);

  corv::testing::TempDir dir_;
  std::string runtime_;
  std::string state_;
  std::string config_;
  std::string scratch_;
  std::unique_ptr<Daemon> daemon_;
};

}  // namespace corv::cli::testing
