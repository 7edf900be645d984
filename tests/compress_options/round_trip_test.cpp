// corvadelctl compress with every method and block size (and the levels in
// turn), as processes: the file verifies, decompresses to the source's bytes,
// is described by info, and mounts in a running ondrel whose drive reads back
// the source. And bad option values: a usage error that writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <sstream>

#include "tests/compress_options/sample_image.h"
#include "tests/corvadelctl/ctl_fixture.h"
#include "tests/corvadelctl/disc_checks.h"
#include "tests/corvadelctl/drive_reads.h"
#include "tests/support/cue_fixture.h"
#include "tests/support/fixture_disc.h"
#include "tray/cli/command_table.h"

namespace corv::cli::testing {
namespace {

using corv::testing::read_file;
using corv::testing::write_file;

// Any stat failure counts as absent, not only a missing file.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// This splits on '\n'. A final line without a newline is kept, and a trailing newline adds no
// empty last line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first three fields are what is passed to compress. The info_ fields are the values that info
// must print for the resulting file.
struct Choice {
  const char* method;
  const char* level;  // nullptr: none given
  const char* block_size;
  const char* info_method;
  const char* info_level;  // nullptr: no level line
  const char* info_block;
};

// Both methods at every block size; the levels cycle through 1 to 9.
const Choice kChoices[] = {
    {"zlib", "1", "32K", "zlib", "1", "32 KiB"},
    {"zlib", "9", "65536", "zlib", "7 to 9", "64 KiB"},
    {"zlib", nullptr, "128KiB", "zlib", "6", "128 KiB"},
    {"zlib", "3", "512K", "zlib", "2 to 5", "512 KiB"},
    {"zlib", "6", "1M", "zlib", "6", "at least 1 MiB"},
    {"zlib", "8", "2M", "zlib", "7 to 9", "at least 1 MiB"},
    {"zlib", "4", "4M", "zlib", "2 to 5", "at least 1 MiB"},
    {"lzma", nullptr, "32k", "LZMA", nullptr, "32 KiB"},
    {"lzma", "2", "64K", "LZMA", nullptr, "64 KiB"},
    {"lzma", "5", "128K", "LZMA", nullptr, "128 KiB"},
    {"lzma", "7", "256K", "LZMA", nullptr, "256 KiB"},
    {"lzma", "9", "512K", "LZMA", nullptr, "512 KiB"},
    {"lzma", "1", "1M", "LZMA", nullptr, "at least 1 MiB"},
    {"lzma", "6", "2M", "LZMA", nullptr, "at least 1 MiB"},
    {"lzma", "8", "4M", "LZMA", nullptr, "at least 1 MiB"},
};

// The fixture relies on CtlTest's ctl, dir_, runtime_, start_daemon and list_becomes.
class CompressOptionsTest : public CtlTest {
 protected:
  // The options come before source and target, and --level is added only when the choice gives
  // one.
  std::vector<std::string> compress_args(const Choice& c, const std::string& source, const std::string& target) {
    std::vector<std::string> args = {"compress", "--method", c.method, "--block-size", c.block_size};
    if (c.level != nullptr) args.insert(args.end(), {"--level", c.level});
    args.insert(args.end(), {source, target});
    return args;
  }

  // Mounts `image` into drive 1 (D:) and connects a reader to it.
  std::unique_ptr<DriveReader> mount(const std::string& image) {
    const RunResult result = ctl({"mount", "1", image});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // If the drive list does not show the image in drive 1 as D:, this returns nullptr so that the
    // caller's ASSERT_NE stops the test.
    if (!list_becomes({"1\tD:\t" + image})) return nullptr;
    return DriveReader::connect(runtime_, 'D');
  }
};

// For each choice the file is compressed, verified, described by info, decompressed and mounted,
// all against the same running daemon.
TEST_F(CompressOptionsTest, EveryMethodAndBlockSizeRoundTripsAndMounts) {
  start_daemon();
  const std::string source = dir_.file("sample.iso");
  const std::vector<uint8_t> bytes = corv::compress_testing::sample_image_bytes();
  ASSERT_TRUE(write_file(source, bytes));
  for (const Choice& c : kChoices) {
    SCOPED_TRACE(::testing::Message() << c.method << " " << (c.level ? c.level : "-") << " " << c.block_size);
    // Each method and block-size text pair appears only once in kChoices, so every choice writes
    // its own file.
    const std::string uif = dir_.file(std::string(c.method) + "-" + c.block_size + ".uif");
    RunResult run = ctl(compress_args(c, source, uif));
    ASSERT_EQ(run.exit_code, 0) << run.err;

    run = ctl({"verify", uif});
    EXPECT_EQ(run.exit_code, 0) << run.err;

    run = ctl({"info", uif});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // info must print exactly these lines in this order. The version is 1 for zlib and 3 for LZMA.
    std::vector<std::string> expected = {"class: ZellUIFFile (UIF image)", "UIF image type: 8",
                                         std::string("UIF version: ") + (c.method == std::string("zlib") ? "1" : "3"),
                                         std::string("UIF method: ") + c.info_method};
    // zlib levels are printed as a band, such as "2 to 5", and LZMA files have no level line at
    // all.
    if (c.info_level != nullptr) expected.push_back(std::string("UIF level: ") + c.info_level);
    // For 1 MiB blocks and larger, info only prints "at least 1 MiB". The sample image is about
    // 600 KB, so it fills less than one such block.
    expected.push_back(std::string("UIF block size: ") + c.info_block);
    EXPECT_EQ(lines_of(run.out), expected);

    const std::string restored = dir_.file("restored");
    // decompress adds the .iso extension to the name it is given. The file is deleted afterwards
    // so that the next choice can reuse the same path.
    run = ctl({"decompress", uif, restored});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(read_file(restored + ".iso") == bytes) << "decompressed bytes differ";
    ASSERT_EQ(::unlink((restored + ".iso").c_str()), 0);

    std::unique_ptr<DriveReader> drive = mount(uif);
    ASSERT_NE(drive, nullptr);
    // expect_single_track_disc compares what the mounted drive reads back with the source bytes.
    expect_single_track_disc(*drive, bytes);
  }
}

// The input is a cue sheet with a BIN file, and only the two extreme block sizes are tried, at
// LZMA level 9.
TEST_F(CompressOptionsTest, MultiTrackImageWithLzmaAtTheSmallestAndLargestBlocks) {
  start_daemon();
  const corv::testing::FixtureDisc disc = corv::testing::MixedModeDisc();
  const corv::testing::CueImage cue = corv::testing::BuildCue(disc, "disc.bin");
  ASSERT_TRUE(write_file(dir_.file("disc.bin"), cue.bin));
  // The sheet text is written as raw bytes next to disc.bin.
  ASSERT_TRUE(write_file(dir_.file("disc.cue"), std::vector<uint8_t>(cue.sheet.begin(), cue.sheet.end())));
  for (const char* block : {"32K", "4M"}) {
    SCOPED_TRACE(block);
    const std::string uif = dir_.file(std::string("disc-") + block + ".uif");
    RunResult run = ctl({"compress", "--method", "lzma", "--level", "9", "--block-size", block, dir_.file("disc.cue"),
                         uif});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    run = ctl({"verify", uif});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::string restored = dir_.file(std::string("restored-") + block);
    run = ctl({"decompress", uif, restored});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // For a cue source, decompress writes its output with a .bin extension.
    EXPECT_TRUE(read_file(restored + ".bin") == cue.bin) << "decompressed BIN differs";

    std::unique_ptr<DriveReader> drive = mount(uif);
    ASSERT_NE(drive, nullptr);
    expect_fixture_disc(*drive, disc, Pregaps::kStartTheirTrack);
  }
}

// No daemon is started, because every run must be refused before anything is written.
TEST_F(CompressOptionsTest, BadOptionValuesAreUsageErrorsThatWriteNothing) {
  const std::string source = dir_.file("sample.iso");
  ASSERT_TRUE(write_file(source, corv::compress_testing::sample_image_bytes()));
  const std::string fresh = dir_.file("fresh.uif");
  const std::string kept = dir_.file("kept.uif");
  const std::vector<uint8_t> precious = {'k', 'e', 'e', 'p'};
  ASSERT_TRUE(write_file(kept, precious));

  // The rows cover an unknown or uppercase method, an empty method, levels 0, 10 and a word, block
  // sizes out of range, not a power of two, with a bad suffix or zero, --method given twice, and
  // --level without a value.
  const std::vector<std::vector<std::string>> bad = {
      {"--method", "gzip"},      {"--method", "LZMA"},       {"--method", ""},
      {"--level", "0"},          {"--level", "10"},          {"--level", "fast"},
      {"--block-size", "16K"},   {"--block-size", "8M"},     {"--block-size", "300K"},
      {"--block-size", "256Q"},  {"--block-size", "0"},      {"--method", "zlib", "--method", "lzma"},
      {"--level"},  // the value is missing
  };
  for (const std::vector<std::string>& options : bad) {
    SCOPED_TRACE(::testing::PrintToString(options));
    // Each row is tried against a target that does not exist and one that does. The first must not
    // be created and the second must keep its bytes.
    for (const std::string& target : {fresh, kept}) {
      std::vector<std::string> args = {"compress", source, target};
      args.insert(args.end(), options.begin(), options.end());
      const RunResult run = ctl(args);
      EXPECT_EQ(run.exit_code, kExitUsage) << run.err;
      // The error output must contain the compress usage line, and nothing may go to standard
      // output.
      EXPECT_NE(run.err.find("usage: corvadelctl compress"), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(exists(fresh));
    EXPECT_EQ(read_file(kept), precious);
  }
}

}  // namespace
}  // namespace corv::cli::testing
