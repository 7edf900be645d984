// corvadelctl's command line: help for every command, and the usage errors
// that never reach the daemon.
#include <gtest/gtest.h>

#include "tests/corvadelctl/ctl_fixture.h"

namespace corv::cli::testing {
namespace {

using UsageTest = CtlTest;

// General help must list each command as a name indented by two spaces and followed by a space.
// Both "<command> --help" and "help <command>" must exit 0 with output starting "usage:
// corvadelctl <command>".
TEST_F(UsageTest, EveryCommandHasHelp) {
  RunResult general = ctl({"--help"});
  ASSERT_EQ(general.exit_code, 0);
  for (const char* command : {"list", "count", "mount", "unmount", "letter", "options"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(general.out.find(std::string("  ") + command + " "), std::string::npos) << general.out;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{command, "--help"}, std::vector<std::string>{"help", command}}) {
      const RunResult help = ctl(args);
      EXPECT_EQ(help.exit_code, 0);
      // rfind with start position 0 returns 0 only when the output begins with the text, making
      // this a prefix test.
      EXPECT_EQ(help.out.rfind(std::string("usage: corvadelctl ") + command, 0), 0u) << help.out;
    }
  }
}

// Every case must exit with code 2 and print something to standard error, whether the fault is a
// missing or extra argument, a value out of range or an option not allowed.
TEST_F(UsageTest, BadCommandLinesExitWith2) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"--bogus", "list"},
      {"list", "extra"},
      {"count"},
      {"count", "16"},
      {"count", "-1"},
      {"count", "x"},
      {"mount", "1"},
      {"mount", "one", "/a.iso"},
      {"mount", "1", "/a.iso", "--password-file"},
      {"mount", "--password", "secret", "1", "/a.iso"},  // no password on the command line
      {"unmount"},
      {"unmount", "x"},
      {"letter", "1"},
      {"letter", "1", "5"},
      {"letter", "1", "EF"},
      {"options", "bogus"},
      {"options", "automount", "maybe"},
      {"options", "--bogus"},
      {"unmount", "--bogus", "1"},
      {"letter", "-x", "1", "E"},
      {"make-image", "1", "a.iso"},
      {"make-image", "1", "a.iso", "--format", "xyz"},
      {"make-image", "1", "a.iso", "--format", "iso", "--session", "0"},
      {"make-image", "1", "a.bin", "--format", "bin", "--session", "2"},  // sessions are chosen for iso only
      {"make-image", "1", "a.iso", "--format", "iso", "--password-file", "p"},
      {"make-image", "1", "a.bif", "--format", "boot", "--password-file", "p"},
  };
  for (const std::vector<std::string>& args : cases) {
    const RunResult result = ctl(args);
    EXPECT_EQ(result.exit_code, 2) << ::testing::PrintToString(args) << "\n" << result.err;
    EXPECT_FALSE(result.err.empty()) << ::testing::PrintToString(args);
    // Only the second argument is checked: for {"unmount", "--bogus", "1"} the error must contain
    // "unknown option '--bogus'". {"--bogus", "list"} is not checked, since its second argument is
    // "list". {"count", "-1"} is checked, so a negative count must be reported as an unknown
    // option.
    if (args.size() > 1 && args[1].starts_with("-")) {
      EXPECT_NE(result.err.find("unknown option '" + args[1] + "'"), std::string::npos) << result.err;
    }
  }
}

}  // namespace
}  // namespace corv::cli::testing
