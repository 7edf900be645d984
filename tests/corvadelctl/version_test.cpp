// --version: every program prints its name and the release it was built as.
#include <gtest/gtest.h>

#include <string>

#include "shared/version/version.h"
#include "tests/corvadelctl/ctl_fixture.h"

namespace corv::cli::testing {
namespace {

class VersionTest : public CtlTest {};

TEST_F(VersionTest, EveryProgramAnswersVersion) {
  const struct {
    const char* path;
    const char* name;
  } programs[] = {{kCtlPath, "corvadelctl"}, {kDaemonPath, "ondrel"}};
  for (const auto& program : programs) {
    const RunResult result = run_program(program.path, {"--version"}, scratch_);
    EXPECT_EQ(result.exit_code, 0) << program.name << result.err;
    EXPECT_EQ(result.out, std::string(program.name) + " " + corv::kVersion + "\n");
  }
  EXPECT_STREQ(corv::kVersion, "2.7.106");
}

}  // namespace
}  // namespace corv::cli::testing
