// No data lost by a slip: compress and decompress refuse, before asking
// anything, an output that is their source or a file the source names
// (whatever name or link reaches it), and an overwrite that fails or is
// cancelled leaves the old file as it was. Run as processes with --yes and on
// a pseudo-terminal answering "y", so neither answer can open the way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/corvadelctl/piped_run.h"
#include "tests/corvadelctl/processes.h"
#include "tests/corvadelctl/terminal_session.h"
#include "tests/support/ccd_fixture.h"
#include "tests/support/cue_fixture.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/mds_fixture.h"
#include "tray/app/workers/worker_texts.h"
#include "tray/cli/image_commands/image_command_texts.h"

namespace corv::cli::testing {
namespace {

using corv::testing::read_file;
using corv::testing::write_file;
namespace wt = corv::app::worker_texts;

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Reproducible bytes that do not compress to nothing.
std::vector<uint8_t> noise(std::size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  for (uint8_t& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = uint8_t(seed >> 24);
  }
  return out;
}

class DataLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = dir_.file("scratch");
    ASSERT_EQ(::mkdir(scratch_.c_str(), 0700), 0);
  }
  RunResult ctl(const std::vector<std::string>& args) { return run_program(kCtlPath, args, scratch_); }
  // corvadelctl with a file size limit, so its writes fail part-way ("File
  // too large") instead of ending it by a signal.
  RunResult ctl_with_file_size_limit(std::size_t kib, const std::vector<std::string>& args) {
    std::vector<std::string> words = {"-c", "ulimit -f " + std::to_string(kib) + "; trap '' XFSZ; exec \"$0\" \"$@\"",
                                      kCtlPath};
    words.insert(words.end(), args.begin(), args.end());
    return run_program("/bin/bash", words, scratch_);
  }
  // The names in the test folder, temporary files included.
  std::vector<std::string> files_in(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string iso() {
    if (iso_.empty()) iso_ = corv::testing::make_iso9660_image(dir_, "data.iso", 3, 300000);
    EXPECT_FALSE(iso_.empty()) << "xorriso failed";
    return iso_;
  }

  corv::testing::TempDir dir_;
  std::string scratch_;
  std::string iso_;
};

TEST_F(DataLossTest, AnOutputThatIsTheSourceOrAFileItNamesIsRefusedBeforeAnyQuestion) {
  // Sources and the files they name.
  const std::string sheet = "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
  ASSERT_TRUE(write_file(dir_.file("disc.bin"), corv::testing::make_raw_image(read_file(iso()),
                                                                               corv::testing::RawLayout::kMode1_2352)));
  ASSERT_TRUE(write_file(dir_.file("disc.cue"), bytes_of(sheet)));
  const corv::testing::MdsImage mds = corv::testing::BuildMds(corv::testing::MixedModeDisc());
  ASSERT_TRUE(write_file(dir_.file("disc.mds"), mds.mds));
  ASSERT_TRUE(write_file(dir_.file("disc.mdf"), mds.mdf));
  const corv::testing::CcdImage ccd = corv::testing::BuildCcd(corv::testing::MixedModeDisc());
  ASSERT_TRUE(write_file(dir_.file("clone.ccd"), bytes_of(ccd.ccd)));
  ASSERT_TRUE(write_file(dir_.file("clone.img"), ccd.img));
  ASSERT_TRUE(write_file(dir_.file("clone.sub"), bytes_of("sub-channel bytes")));
  // A sheet with one file per track: the first track's file is as much a
  // source as the last one's.
  const corv::testing::MultiFileCue tracks =
      corv::testing::BuildMultiFileCue(corv::testing::MixedModeDisc(), corv::testing::PregapStyle::kIndexZero);
  for (std::size_t i = 0; i < tracks.files.size(); ++i) {
    ASSERT_TRUE(write_file(dir_.file(tracks.file_names[i]), tracks.files[i]));
  }
  ASSERT_TRUE(write_file(dir_.file("tracks.cue"), bytes_of(tracks.sheet)));
  ASSERT_EQ(::link(iso().c_str(), dir_.file("hard-link.uif").c_str()), 0);
  ASSERT_EQ(::symlink(iso().c_str(), dir_.file("symbolic-link.uif").c_str()), 0);
  // UIF images whose output name reaches the image itself.
  ASSERT_EQ(ctl({"compress", iso(), dir_.file("t.iso")}).exit_code, 0);  // a data UIF named .iso
  ASSERT_EQ(ctl({"compress", dir_.file("disc.cue"), dir_.file("cd.bin")}).exit_code, 0);  // a CUE UIF named .bin

  struct Case {
    std::vector<std::string> args;
    std::string clash;                 // the output named in the message
    std::vector<std::string> guarded;  // files that must keep every byte
  };
  const Case cases[] = {
      {{"compress", iso(), iso()}, iso(), {iso()}},
      {{"compress", dir_.file("disc.cue"), dir_.file("disc.bin")}, dir_.file("disc.bin"),
       {dir_.file("disc.cue"), dir_.file("disc.bin")}},
      {{"compress", dir_.file("disc.cue"), dir_.file("disc.cue")}, dir_.file("disc.cue"), {dir_.file("disc.cue")}},
      {{"compress", dir_.file("tracks.cue"), dir_.file("Track 01.bin")}, dir_.file("Track 01.bin"),
       {dir_.file("Track 01.bin"), dir_.file("Track 02.bin")}},
      {{"compress", dir_.file("disc.mds"), dir_.file("disc.mdf")}, dir_.file("disc.mdf"), {dir_.file("disc.mdf")}},
      {{"compress", dir_.file("clone.ccd"), dir_.file("clone.img")}, dir_.file("clone.img"), {dir_.file("clone.img")}},
      {{"compress", dir_.file("clone.ccd"), dir_.file("clone.sub")}, dir_.file("clone.sub"), {dir_.file("clone.sub")}},
      {{"compress", iso(), dir_.file("hard-link.uif")}, dir_.file("hard-link.uif"), {iso()}},
      {{"compress", iso(), dir_.file("symbolic-link.uif")}, dir_.file("symbolic-link.uif"), {iso()}},
      {{"decompress", dir_.file("t.iso"), dir_.file("t")}, dir_.file("t.iso"), {dir_.file("t.iso")}},
      {{"decompress", dir_.file("cd.bin"), dir_.file("cd")}, dir_.file("cd.bin"), {dir_.file("cd.bin")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
    std::vector<std::vector<uint8_t>> before;
    for (const std::string& path : c.guarded) before.push_back(read_file(path));
    const std::vector<std::string> listing = files_in(dir_.path());
    const std::string message =
        std::string(wt::kOutputIsSource) + "\n" + wt::output_is_input(c.clash) + "\n";

    std::vector<std::string> with_yes = c.args;
    with_yes.insert(with_yes.begin() + 1, "--yes");
    with_yes.insert(with_yes.begin() + 1, "--quiet");
    const RunResult run = ctl(with_yes);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, message);

    const TerminalRun on_terminal = run_on_terminal(c.args, {{"[y/N] ", "y"}}, std::chrono::seconds(60));
    EXPECT_EQ(on_terminal.exit_code, 1) << on_terminal.shown;
    EXPECT_EQ(on_terminal.answered, 0u) << "asked before refusing: " << on_terminal.shown;
    EXPECT_NE(on_terminal.shown.find(wt::output_is_input(c.clash)), std::string::npos) << on_terminal.shown;

    for (std::size_t i = 0; i < c.guarded.size(); ++i) EXPECT_TRUE(read_file(c.guarded[i]) == before[i]) << c.guarded[i];
    EXPECT_EQ(files_in(dir_.path()), listing) << "a file was added or removed";
  }
}

TEST_F(DataLossTest, AFailedOrCancelledOverwriteLeavesTheOldOutput) {
  const std::string big = dir_.file("noise.iso");
  ASSERT_TRUE(write_file(big, noise(32u << 20, 5)));
  const std::string uif = dir_.file("noise.uif");
  ASSERT_EQ(ctl({"compress", big, uif}).exit_code, 0);
  const std::string work = dir_.file("work");
  ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
  const std::vector<uint8_t> precious = bytes_of("the old output, kept byte for byte\n");

  // Writes that fail part-way: the output grows past the file size limit.
  struct Case {
    std::vector<std::string> args;
    std::string output;
    std::string message;  // standard error
  };
  const Case cases[] = {
      {{"compress", "--yes", big, work + "/old.uif"}, work + "/old.uif", std::string(wt::kCompressError) + "\n"},
      {{"decompress", "--yes", uif, work + "/old"}, work + "/old.iso",
       std::string(wt::kDecompressError) + "\nThe output could not be written: File too large.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ASSERT_TRUE(write_file(c.output, precious));
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, "--quiet");
    const RunResult run = ctl_with_file_size_limit(1024, args);  // [KiB]
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
    EXPECT_TRUE(read_file(c.output) == precious);
    EXPECT_EQ(files_in(work), std::vector<std::string>{std::filesystem::path(c.output).filename()})
        << "a temporary file was left behind";
    std::filesystem::remove(c.output);
  }

  // Ctrl-C in the middle of an overwrite agreed to with --yes: the run is
  // paced by its progress lines (one per tenth) so that it pauses at about
  // half of the copy, after the point at which the signal is sent.
  std::size_t room = 0;
  for (int p = 0; p <= 100; p += 10) room += wt::with_percent(wt::kVerifyProgressFormat, p).size() + 1;
  for (int p = 0; p <= 40; p += 10) room += wt::with_percent(wt::kDecompressProgressFormat, p).size() + 1;
  ASSERT_TRUE(write_file(work + "/old.iso", precious));
  const PipedRun run = run_interrupted({"decompress", "--yes", uif, work + "/old"}, scratch_, room,
                                       {work, (8u << 20) + precious.size()}, std::chrono::seconds(60));
  ASSERT_TRUE(run.interrupted) << run.err;
  EXPECT_EQ(run.exit_code, 130);
  EXPECT_TRUE(read_file(work + "/old.iso") == precious);
  EXPECT_EQ(files_in(work), std::vector<std::string>{"old.iso"});
}

TEST_F(DataLossTest, WithoutATerminalOnlyYesOverwrites) {
  const std::string uif = dir_.file("data.uif");
  ASSERT_EQ(ctl({"compress", iso(), uif}).exit_code, 0);
  const std::vector<uint8_t> precious = bytes_of("precious\n");
  const std::string old_iso = dir_.file("old.iso");
  ASSERT_TRUE(write_file(old_iso, precious));

  RunResult run = ctl({"decompress", uif, dir_.file("old")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
  EXPECT_TRUE(read_file(old_iso) == precious);

  run = ctl({"decompress", "--yes", "--quiet", uif, dir_.file("old")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "") << "--quiet drops the progress, --yes the question";
  EXPECT_TRUE(read_file(old_iso) == read_file(iso()));
}

TEST_F(DataLossTest, AnOverwriteThroughALinkReplacesTheLinkedFileAndKeepsTheLink) {
  const std::string target = dir_.file("real.uif");
  const std::string link = dir_.file("link.uif");
  ASSERT_TRUE(write_file(target, bytes_of("old\n")));
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const RunResult run = ctl({"compress", "--yes", "--quiet", iso(), link});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(ctl({"verify", "--quiet", target}).exit_code, 0);
}

TEST_F(DataLossTest, DecompressIntoAFolderNamesTheOutputsAfterTheImage) {
  const std::string uif = dir_.file("My Disc.uif");
  ASSERT_EQ(ctl({"compress", iso(), uif}).exit_code, 0);
  const std::string folder = dir_.file("out");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  for (const std::string& name : {folder, folder + "/"}) {
    SCOPED_TRACE(name);
    const RunResult run = ctl({"decompress", "--yes", uif, name});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"My Disc.iso"});
    EXPECT_TRUE(read_file(folder + "/My Disc.iso") == read_file(iso()));
  }
}

}  // namespace
}  // namespace corv::cli::testing
