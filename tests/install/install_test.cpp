// The installed tree: "cmake --install" of the daemon, the terminal program
// and the plugin into a temporary DESTDIR with prefix /usr, then the copies
// there are run: --version, a mount and reads through the installed daemon
// (a DAA image whose chunks need qrvn_lib from the installed library folder),
// the man pages rendered with man -l, the systemd units verified, and the
// bash completion asked for commands, drives and image files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shared/version/version.h"
#include "tests/corvadelctl/drive_reads.h"
#include "tests/corvadelctl/processes.h"
#include "tests/support/daa_fixture.h"
#include "tests/support/disc_fixtures.h"

namespace corv::cli::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new corv::testing::TempDir();
    RunOptions options;
    options.environment = {"DESTDIR=" + tree_->file("root")};
    options.timeout = std::chrono::seconds(300);
    for (const char* component : {"daemon", "cli", "plugin"}) {
      const RunResult run = run_program(CORVADEL_CMAKE_COMMAND,
                                        {"--install", CORVADEL_BINARY_DIR, "--prefix", "/usr", "--component", component},
                                        tree_->path(), options);
      install_log_ += run.out + run.err;
      if (run.exit_code != 0) install_failed_ = true;
    }
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(install_failed_) << install_log_; }

  static std::string root() { return tree_->file("root"); }
  static std::string installed(const std::string& relative) { return root() + "/usr/" + relative; }

  // Runs bash with bash-completion and the installed script loaded, fills
  // COMP_WORDS with `words` (the last is the word being completed), calls the
  // completion function and returns COMPREPLY, one entry per line.
  std::vector<std::string> complete(const std::vector<std::string>& words) {
    std::string script =
        "source /usr/share/bash-completion/bash_completion\n"
        "source \"$1\"\n"
        "shift\n"
        "COMP_WORDS=(\"$@\")\n"
        "COMP_CWORD=$(($# - 1))\n"
        "COMP_LINE=\"$*\"\n"
        "COMP_POINT=${#COMP_LINE}\n"
        "_corvadelctl \"$1\" \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    std::vector<std::string> args = {"-c", script, "bash", installed("share/bash-completion/completions/corvadelctl")};
    args.insert(args.end(), words.begin(), words.end());
    const RunResult run = run_program("/bin/bash", args, dir_.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return lines_of(run.out);
  }

  corv::testing::TempDir dir_;

 private:
  static inline corv::testing::TempDir* tree_ = nullptr;
  static inline std::string install_log_;
  static inline bool install_failed_ = false;
};

TEST_F(InstallTest, TreeHoldsProgramsPluginPagesCompletionAndUnits) {
  for (const char* file : {"bin/ondrel", "bin/corvadelctl", "share/man/man8/ondrel.8.gz",
                           "share/man/man1/corvadelctl.1.gz", "share/bash-completion/completions/corvadelctl",
                           "lib/systemd/user/ondrel.service", "lib/systemd/system/ondrel-system.service",
                           "lib/sysusers.d/ondrel.conf"}) {
    EXPECT_TRUE(fs::is_regular_file(installed(file))) << file;
  }
  // The plugin lives in the library folder, not beside the programs.
  EXPECT_FALSE(fs::exists(installed("bin/qrvn_lib.so")));
  int plugins = 0;
  for (const auto& entry : fs::recursive_directory_iterator(installed("lib"))) {
    if (entry.path().filename() == "qrvn_lib.so") {
      ++plugins;
      EXPECT_EQ(entry.path().parent_path().filename(), "corvadel") << entry.path();
    }
  }
  EXPECT_EQ(plugins, 1);
  // The units start the program where it was installed.
  const std::vector<uint8_t> unit = corv::testing::read_file(installed("lib/systemd/system/ondrel-system.service"));
  const std::string text(unit.begin(), unit.end());
  EXPECT_NE(text.find("ExecStart=/usr/bin/ondrel "), std::string::npos) << text;
  EXPECT_NE(text.find("--socket-group ondrel"), std::string::npos);
}

TEST_F(InstallTest, InstalledProgramsAnswerVersion) {
  for (const char* name : {"ondrel", "corvadelctl"}) {
    const RunResult run = run_program(installed(std::string("bin/") + name), {"--version"}, dir_.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, std::string(name) + " " + corv::kVersion + "\n");
  }
}

// Every page the build renders (the tray program's too, when it is built) and
// the two the installed components hold.
TEST_F(InstallTest, ManPagesRender) {
  std::vector<fs::path> pages;
  for (const auto& entry : fs::recursive_directory_iterator(installed("share/man"))) {
    if (entry.is_regular_file()) pages.push_back(entry.path());
  }
  EXPECT_EQ(pages.size(), 2u);
  for (const auto& entry : fs::directory_iterator(CORVADEL_BINARY_DIR "/man")) pages.push_back(entry.path());
  EXPECT_GE(pages.size(), 4u);
  for (const fs::path& page : pages) {
    const fs::directory_entry entry(page);
    RunOptions options;
    options.environment = {"MANPAGER=cat", "MANWIDTH=80", "LANG=C.UTF-8"};
    const RunResult run = run_program("/usr/bin/man", {"-l", entry.path().string()}, dir_.path(), options);
    EXPECT_EQ(run.exit_code, 0) << entry.path() << run.err;
    EXPECT_NE(run.out.find("NAME"), std::string::npos) << entry.path() << run.out;
    const std::string program = entry.path().stem().stem().string();  // "ondrel" of "ondrel.8.gz"
    EXPECT_NE(run.out.find(program + " - "), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "") << entry.path();
  }
}

// systemd-analyze verify cannot look programs up below a root folder, so each
// unit is checked as a copy that starts the installed program by its path in
// the tree. Any complaint (an unknown or bad setting) fails the test.
TEST_F(InstallTest, UnitsVerify) {
  if (::access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "systemd-analyze is not installed";
  const std::string units = dir_.file("units");
  const std::string runtime = dir_.file("xdg-runtime");
  ASSERT_EQ(::mkdir(units.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  for (const std::string unit : {"system/ondrel-system.service", "user/ondrel.service"}) {
    const std::vector<uint8_t> bytes = corv::testing::read_file(installed("lib/systemd/" + unit));
    std::string text(bytes.begin(), bytes.end());
    const std::string exec = "ExecStart=/usr/bin/";
    const std::size_t at = text.find(exec);
    ASSERT_NE(at, std::string::npos) << unit;
    text.replace(at, exec.size(), "ExecStart=" + installed("bin/"));
    const std::string copy = units + "/" + unit.substr(unit.find('/') + 1);
    ASSERT_TRUE(corv::testing::write_file(copy, std::vector<uint8_t>(text.begin(), text.end())));

    std::vector<std::string> args = {"verify", "--man=no", copy};
    if (unit.rfind("user/", 0) == 0) args.insert(args.begin() + 1, "--user");
    RunOptions options;
    options.environment = {"XDG_RUNTIME_DIR=" + runtime};
    const RunResult run = run_program("/usr/bin/systemd-analyze", args, dir_.path(), options);
    if (run.exit_code != 0 && run.err.find("Failed to initialize manager") != std::string::npos) {
      GTEST_SKIP() << "systemd-analyze verify cannot run in this container: " << run.err;
    }
    EXPECT_EQ(run.exit_code, 0) << unit << "\n" << run.err;
    EXPECT_EQ(run.err, "") << unit;
  }
}

TEST_F(InstallTest, CompletionOffersCommandsDrivesAndImages) {
  // Every command the installed program lists in its help.
  const RunResult help = run_program(installed("bin/corvadelctl"), {"help"}, dir_.path());
  ASSERT_EQ(help.exit_code, 0);
  std::vector<std::string> commands;
  bool in_commands = false;
  for (const std::string& line : lines_of(help.out)) {
    if (line == "commands:") {
      in_commands = true;
    } else if (in_commands && line.rfind("  ", 0) == 0) {
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (in_commands) {
      break;
    }
  }
  ASSERT_GE(commands.size(), 10u) << help.out;
  const std::vector<std::string> offered = complete({"corvadelctl", ""});
  for (const std::string& command : commands) EXPECT_TRUE(contains(offered, command)) << command;
  EXPECT_EQ(complete({"corvadelctl", "unm"}), std::vector<std::string>{"unmount"});

  // Image files by extension, whatever the case.
  const std::string images = dir_.file("images");
  ASSERT_EQ(::mkdir(images.c_str(), 0700), 0);
  for (const char* name : {"a.iso", "b.CUE", "c.txt", "d.uif"}) {
    ASSERT_TRUE(corv::testing::write_file(images + "/" + name, {0}));
  }
  const std::vector<std::string> files = complete({"corvadelctl", "mount", "1", images + "/"});
  EXPECT_TRUE(contains(files, images + "/a.iso"));
  EXPECT_TRUE(contains(files, images + "/b.CUE"));
  EXPECT_TRUE(contains(files, images + "/d.uif"));
  EXPECT_FALSE(contains(files, images + "/c.txt"));
  const std::vector<std::string> uifs = complete({"corvadelctl", "verify", images + "/"});
  EXPECT_EQ(uifs, std::vector<std::string>{images + "/d.uif"});
}

// The installed daemon and corvadelctl work together from the tree: a drive is
// made, an ISO and a DAA image (type 1 chunks: decoded by the installed
// qrvn_lib) are mounted and read back, and the completion names the drive.
TEST_F(InstallTest, InstalledDaemonMountsAndServesReads) {
  const std::string runtime = dir_.file("run");
  Daemon daemon(runtime, dir_.file("state"), dir_.file("ondrel.log"));
  daemon.set_program(installed("bin/ondrel"));
  ASSERT_TRUE(daemon.start()) << daemon.log();
  const std::string ctl = installed("bin/corvadelctl");
  auto run_ctl = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--runtime-dir", runtime, "--state-dir", dir_.file("state")});
    RunOptions options;
    options.environment = {"XDG_CONFIG_HOME=" + dir_.file("config")};
    return run_program(ctl, args, dir_.path(), options);
  };
  ASSERT_EQ(run_ctl({"count", "1"}).exit_code, 0);
  bool ready = false;
  for (int i = 0; i < 300 && !ready; ++i) {
    ready = run_ctl({"list"}).out.rfind("1\tD:\t", 0) == 0;
    if (!ready) ::usleep(100000);
  }
  ASSERT_TRUE(ready);

  const std::string iso = corv::testing::make_iso9660_image(dir_, "disc.iso");
  ASSERT_FALSE(iso.empty());
  RunResult mounted = run_ctl({"mount", "1", iso});
  ASSERT_EQ(mounted.exit_code, 0) << mounted.err;
  const std::vector<uint8_t> iso_bytes = corv::testing::read_file(iso);
  std::unique_ptr<DriveReader> reader = DriveReader::connect(runtime, 'D');
  ASSERT_NE(reader, nullptr);
  std::optional<std::vector<uint8_t>> read = reader->read10(16, 2);
  ASSERT_TRUE(read);
  EXPECT_TRUE(std::equal(read->begin(), read->end(), iso_bytes.begin() + 16 * 2048));

  corv::testing::DaaFixtureOptions options;
  options.types = {1};
  const std::vector<uint8_t> content = corv::testing::MakeDaaImage(16384 * 3, 7);
  const std::vector<std::string> volumes =
      corv::testing::WriteDaaVolumes(dir_.file("disc.daa"), 0, corv::testing::BuildDaa(content, options));
  ASSERT_EQ(volumes.size(), 1u);
  mounted = run_ctl({"mount", "1", volumes[0]});
  ASSERT_EQ(mounted.exit_code, 0) << mounted.err << daemon.log();
  reader = DriveReader::connect(runtime, 'D');
  ASSERT_NE(reader, nullptr);
  read = reader->read10(0, 24);
  ASSERT_TRUE(read) << daemon.log();
  EXPECT_TRUE(std::equal(read->begin(), read->end(), content.begin()));

  const std::vector<std::string> drives = complete({ctl, "--runtime-dir", runtime, "unmount", ""});
  EXPECT_TRUE(contains(drives, "1")) << ::testing::PrintToString(drives);
  EXPECT_TRUE(contains(drives, "D:")) << ::testing::PrintToString(drives);
  EXPECT_EQ(daemon.stop(), 0) << daemon.log();
}

}  // namespace
}  // namespace corv::cli::testing
