// Ctrl-C during corvadelctl make-image: the run is paced by its progress
// pipe (it cannot finish before the signal, however fast the machine), then
// interrupted; it must end as shells report SIGINT and leave neither its
// output nor any other file behind, and files it would have replaced as
// they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/corvadelctl/ctl_fixture.h"
#include "tests/corvadelctl/piped_run.h"
#include "tests/support/disc_fixtures.h"

namespace corv::cli::testing {
namespace {

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class MakeImageInterruptTest : public CtlTest {};

TEST_F(MakeImageInterruptTest, CtrlCLeavesNoOutputAndExits130) {
  start_daemon();
  // 16 MiB of files in a real ISO 9660 image: many reads, ten progress steps.
  const std::string iso = corv::testing::make_iso9660_image(dir_, "disc.iso", 8, 2u << 20);
  ASSERT_FALSE(iso.empty()) << "xorriso failed";
  const RunResult mounted = ctl({"mount", "1", iso});
  ASSERT_EQ(mounted.exit_code, 0) << mounted.err;
  ASSERT_TRUE(list_becomes({"1\tD:\t" + iso}));

  const std::string out = dir_.file("out");
  std::filesystem::create_directory(out);
  const std::vector<uint8_t> old_contents = {'o', 'l', 'd', '\n'};
  for (const char* format : {"iso", "bin"}) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(format) + (existing ? ", over existing files" : ""));
      const std::string output = out + "/copy." + format;
      std::vector<std::string> expected;
      if (existing) {
        // The files a run would replace: they stay as they were.
        expected = {"copy." + std::string(format)};
        if (std::string(format) == "bin") expected.push_back("copy.cue");  // sorted, as files_in lists them
        for (const std::string& name : expected) ASSERT_TRUE(corv::testing::write_file(out + "/" + name, old_contents));
      }
      // Progress comes as one line every tenth of the disc; room for the first
      // four: the run blocks on a later one, part of the way through the disc,
      // until the signal has been sent.
      const std::size_t four_lines = 4 * std::string_view("Making the image ... (10%)\n").size();
      const PipedRun run = run_interrupted(
          {"--runtime-dir", runtime_, "--state-dir", state_, "make-image", "1", output, "--format", format, "--yes"}, scratch_,
          four_lines, InterruptPoint{out, 64 * 1024}, std::chrono::seconds(120));
      ASSERT_TRUE(run.interrupted) << "the run ended or stalled before the interrupt point, exit " << run.exit_code
                                   << "\n" << run.err;
      EXPECT_EQ(run.exit_code, 130) << run.err;
      EXPECT_EQ(files_in(out), expected) << "partial output or temporary file left behind";
      for (const std::string& name : expected) EXPECT_EQ(corv::testing::read_file(out + "/" + name), old_contents);
      for (const std::string& name : expected) std::filesystem::remove(out + "/" + name);
    }
  }
}

}  // namespace
}  // namespace corv::cli::testing
