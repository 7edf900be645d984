// corvadelctl options: autoverify in the user's settings store, automount in
// the daemon's own persistent registry, where a restarted daemon finds it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/corvadelctl/ctl_fixture.h"

namespace corv::cli::testing {
namespace {

using OptionsTest = CtlTest;

// stat fails when nothing is at the path, so this lets a test check that a command created no file
// or folder.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// No daemon is started here, so every read and change below works through the settings store
// alone.
TEST_F(OptionsTest, RoundTripWithoutADaemon) {
  RunResult result = ctl({"options"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "Automount: on\nAutoverify: on\n");
  EXPECT_FALSE(exists(config_)) << "reading makes no store";

  ASSERT_EQ(ctl({"options", "autoverify", "off"}).exit_code, 0);
  // Turning autoverify off leaves a marker file in the Corvadel folder under config_, which is
  // what this checks.
  EXPECT_TRUE(exists(config_ + "/Corvadel/v.Disable_AutoVerify"));
  result = ctl({"options"});
  EXPECT_EQ(result.out, "Automount: on\nAutoverify: off\n");

  ASSERT_EQ(ctl({"options", "automount", "off"}).exit_code, 0);
  // Naming one option prints only that option's line, not both.
  result = ctl({"options", "automount"});
  EXPECT_EQ(result.out, "Automount: off\n");
  // Turning autoverify back on must leave automount off: each option is stored separately.
  ASSERT_EQ(ctl({"options", "autoverify", "on"}).exit_code, 0);
  result = ctl({"options"});
  EXPECT_EQ(result.out, "Automount: off\nAutoverify: on\n");
}

TEST_F(OptionsTest, RestartedDaemonRemountsOnlyWithAutomountOn) {
  start_daemon();
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media"}));
  const std::string iso = iso_image("disc.iso");
  RunResult result = ctl({"mount", "1", iso});
  ASSERT_EQ(result.exit_code, 0) << result.err;

  stop_daemon();
  start_daemon();
  EXPECT_TRUE(list_becomes({"1\tD:\t" + iso})) << "automount is on by default";

  ASSERT_EQ(ctl({"options", "automount", "off"}).exit_code, 0);
  stop_daemon();
  start_daemon();
  EXPECT_TRUE(list_becomes({"1\tD:\tNo Media"})) << "the drive comes back empty";

  ASSERT_EQ(ctl({"options", "automount", "on"}).exit_code, 0);
  stop_daemon();
  start_daemon();
  EXPECT_TRUE(list_becomes({"1\tD:\t" + iso})) << "the saved record was kept";
}

}  // namespace
}  // namespace corv::cli::testing
