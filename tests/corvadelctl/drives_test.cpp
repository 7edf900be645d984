// corvadelctl against a running ondrel: drive count, list, mount, unmount,
// letters.
#include <gtest/gtest.h>

#include "tests/corvadelctl/ctl_fixture.h"

namespace corv::cli::testing {
namespace {

using DrivesTest = CtlTest;

TEST_F(DrivesTest, CountMountListUnmount) {
  start_daemon();
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media"})) << "a first start makes one drive";

  RunResult result = ctl({"count", "3"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media", "2\tE:\tNo Media", "3\tF:\tNo Media"}));

  const std::string iso = iso_image("disc.iso");
  result = ctl({"mount", "2", iso});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media", "2\tE:\t" + iso, "3\tF:\tNo Media"}));

  result = ctl({"mount", "0x3", iso});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  result = ctl({"unmount", "2"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media", "2\tE:\tNo Media", "3\tF:\t" + iso}));

  result = ctl({"unmount", "--all"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media", "2\tE:\tNo Media", "3\tF:\tNo Media"}));

  result = ctl({"count", "1"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media"})) << "the highest slots go";

  result = ctl({"count", "0"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_TRUE(list_becomes({}));
  result = ctl({"unmount", "--all"});
  EXPECT_EQ(result.exit_code, 1) << "no drive: the list fails, so unmount all fails";
  EXPECT_EQ(result.err, "Not every drive could be unmounted.\n");

  result = ctl({"unmount", "7"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Failed to unmount drive 7.\n");
}

TEST_F(DrivesTest, RelativeImagePathIsMountedAsAbsolute) {
  start_daemon();
  const std::string iso = iso_image("disc.iso");
  RunOptions in_dir;
  in_dir.working_directory = dir_.path();
  const RunResult result = ctl({"mount", "1", "disc.iso"}, in_dir);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\t" + iso}));
}

TEST_F(DrivesTest, CueSheetIsMountedWithItsTrackTable) {
  start_daemon();
  ASSERT_TRUE(corv::testing::write_file(dir_.file("disc.bin"), std::vector<uint8_t>(40 * 2352, 0)));
  const std::string sheet = "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
  ASSERT_TRUE(corv::testing::write_file(dir_.file("Disc.CUE"), std::vector<uint8_t>(sheet.begin(), sheet.end())));
  const RunResult result = ctl({"mount", "1", dir_.file("Disc.CUE")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\t" + dir_.file("Disc.CUE")})) << "the table's descriptor path";
}

TEST_F(DrivesTest, FailedMountLeavesTheDriveEmpty) {
  start_daemon();
  const std::string iso = iso_image("disc.iso");
  ASSERT_TRUE(corv::testing::write_file(dir_.file("garbage.iso"), std::vector<uint8_t>(70000, 0x33)));
  for (const std::string& bad : {dir_.file("missing.iso"), dir_.file("garbage.iso"), dir_.path()}) {
    SCOPED_TRACE(bad);
    RunResult result = ctl({"mount", "1", iso});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    result = ctl({"mount", "1", bad});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Fail to mount CD/DVD image!\n");
    EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media"}));
  }
  const RunResult result = ctl({"mount", "9", iso});
  EXPECT_EQ(result.exit_code, 1) << "no such drive";
  EXPECT_EQ(result.err, "Fail to mount CD/DVD image!\n");
}

TEST_F(DrivesTest, LettersFollowTheOfferedLettersRule) {
  start_daemon();
  ASSERT_EQ(ctl({"count", "3"}).exit_code, 0);
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media", "2\tE:\tNo Media", "3\tF:\tNo Media"}));

  RunResult result = ctl({"letter", "3", "E"});
  EXPECT_EQ(result.exit_code, 1) << "held by drive 2";
  EXPECT_NE(result.err.find("Drive letter E: cannot be given to drive 3."), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Letters offered: F: G: H:"), std::string::npos) << result.err;
  result = ctl({"letter", "3", "C"});
  EXPECT_EQ(result.exit_code, 1) << "A to C are never offered";

  result = ctl({"letter", "3", "f"});
  EXPECT_EQ(result.exit_code, 0) << "its own letter: " << result.err;
  result = ctl({"letter", "3", "Q:"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  result = ctl({"letter", "1", "F"});
  ASSERT_EQ(result.exit_code, 0) << "F is free again: " << result.err;
  result = ctl({"letter", "2", "none"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tF:\tNo Media", "2\t?:\tNo Media", "3\tQ:\tNo Media"}));

  result = ctl({"letter", "2", "D"});
  ASSERT_EQ(result.exit_code, 0) << "a drive without letter takes a free one: " << result.err;
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tF:\tNo Media", "2\tD:\tNo Media", "3\tQ:\tNo Media"}));

  result = ctl({"letter", "8", "G"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "There is no virtual drive 8.\n");
}

TEST_F(DrivesTest, DefaultRuntimeFolderComesFromTheEnvironment) {
  start_daemon();
  RunOptions options;
  options.environment = {"ONDREL_RUNTIME_DIR=" + runtime_, "XDG_CONFIG_HOME=" + config_};
  const RunResult result = run_program(kCtlPath, {"list"}, scratch_, options);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "1\tD:\tNo Media\n");
}

TEST_F(DrivesTest, UnreachableDaemonPrintsTheStartUpText) {
  const RunResult result = ctl({"list"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "Corvadel can't open driver(ondrel), Please make sure that Corvadel is run as administrator.\n"
            "You need to right-click Corvadel.exe on Windows Explorer, and click \"Run As Administrator\" to run.\n");
}

}  // namespace
}  // namespace corv::cli::testing
