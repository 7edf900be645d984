// CUE sheets with one data file per track, end to end: mounted through
// corvadelctl into a running ondrel, the drive answers exactly as it does for
// the same disc stored as one BIN with a one-FILE sheet, also after the daemon
// restarts; a missing track file fails cleanly; compress packs the tracks
// into one UIF, and decompress gives back one BIN and a one-FILE sheet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/corvadelctl/ctl_fixture.h"
#include "tests/corvadelctl/disc_checks.h"
#include "tests/corvadelctl/drive_reads.h"
#include "tests/support/cue_fixture.h"
#include "tests/support/fixture_disc.h"

namespace corv::cli::testing {
namespace {

using corv::testing::FixtureDisc;
using corv::testing::MultiFileCue;
using corv::testing::PregapStyle;
using corv::testing::read_file;
using corv::testing::write_file;

bool write_text(const std::string& path, const std::string& text) {
  return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Everything a program learns from the drive about the disc's layout, and
// the sectors at every track's edges: READ TOC (formatted in LBA and MSF, the
// full TOC), READ TRACK INFORMATION of each track, and READ CD of whole raw
// sectors at each track's first and last sector and next to them.
struct DiscAnswers {
  std::vector<std::vector<uint8_t>> answers;
  bool operator==(const DiscAnswers&) const = default;
};

DiscAnswers answers_of(DriveReader& drive) {
  DiscAnswers out;
  auto keep = [&out](const std::optional<std::vector<uint8_t>>& answer) {
    out.answers.push_back(answer.value_or(std::vector<uint8_t>{}));
  };
  const std::optional<std::vector<uint8_t>> toc = drive.read_toc(0, false);
  keep(toc);
  keep(drive.read_toc(0, true));
  keep(drive.read_toc(2, true));
  if (!toc || toc->size() < 4) return out;
  // Track descriptors of the formatted TOC: 8 bytes each after the 4-byte
  // header, the lead-out's (0xAA) last; the start LBA is big-endian at 4.
  std::vector<uint32_t> starts;
  for (std::size_t at = 4; at + 8 <= toc->size(); at += 8) {
    const uint8_t* d = toc->data() + at;
    starts.push_back(uint32_t(d[4]) << 24 | uint32_t(d[5]) << 16 | uint32_t(d[6]) << 8 | d[7]);
    if (d[2] != 0xAA) keep(drive.read_track_info(d[2]));
  }
  const uint32_t lead_out = starts.back();
  for (uint32_t start : starts) {
    for (int64_t lba : {int64_t(start) - 2, int64_t(start) - 1, int64_t(start), int64_t(start) + 1}) {
      if (lba < 0 || lba >= int64_t(lead_out)) continue;
      keep(drive.read_cd(SectorType::kAny, kWholeRawSector, uint32_t(lba), 1, 2352));
    }
  }
  return out;
}

class MultiFileCueTest : public CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    start_daemon();
  }

  // Writes the track files, the sheet ("tracks.cue") and the one-BIN form
  // of the same disc ("disc.bin", "disc.cue") into the test's folder.
  MultiFileCue write_images(PregapStyle style) {
    MultiFileCue image = corv::testing::BuildMultiFileCue(corv::testing::MixedModeDisc(), style);
    for (std::size_t i = 0; i < image.files.size(); ++i) {
      EXPECT_TRUE(write_file(dir_.file(image.file_names[i]), image.files[i]));
    }
    EXPECT_TRUE(write_text(dir_.file("tracks.cue"), image.sheet));
    EXPECT_TRUE(write_file(dir_.file("disc.bin"), image.bin));
    EXPECT_TRUE(write_text(dir_.file("disc.cue"), image.one_file_sheet));
    return image;
  }

  std::unique_ptr<DriveReader> mount(const std::string& image) {
    const RunResult result = ctl({"mount", "1", image});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return reader_showing(image);
  }

  std::unique_ptr<DriveReader> reader_showing(const std::string& image) {
    if (!list_becomes({"1\tD:\t" + image})) return nullptr;
    std::unique_ptr<DriveReader> reader = DriveReader::connect(runtime_, 'D');
    EXPECT_NE(reader, nullptr);
    return reader;
  }

  void restart_daemon() {
    stop_daemon();
    start_daemon();
  }
};

TEST_F(MultiFileCueTest, DriveAnswersAsForTheSameDiscInOneBinAlsoAfterARestart) {
  const struct {
    const char* name;
    PregapStyle style;
  } kCases[] = {{"pregaps stored behind INDEX 00", PregapStyle::kIndexZero},
                {"PREGAP lines", PregapStyle::kPregapLines}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    write_images(c.style);
    std::unique_ptr<DriveReader> drive = mount(dir_.file("disc.cue"));
    ASSERT_NE(drive, nullptr);
    const DiscAnswers one_bin = answers_of(*drive);
    ASSERT_GT(one_bin.answers.size(), 10u);

    drive = mount(dir_.file("tracks.cue"));
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(answers_of(*drive) == one_bin) << "mounted from its track files";
    if (c.style == PregapStyle::kIndexZero) {
      // And against the disc model itself: data and audio sectors byte for byte.
      expect_fixture_disc(*drive, corv::testing::MixedModeDisc(), Pregaps::kStartTheirTrack);
    }

    drive.reset();
    restart_daemon();
    drive = reader_showing(dir_.file("tracks.cue"));
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(answers_of(*drive) == one_bin) << "after the daemon restarted";
  }
}

TEST_F(MultiFileCueTest, AMissingTrackFileFailsTheMountAndLeavesTheDriveEmpty) {
  write_images(PregapStyle::kIndexZero);
  const std::string sheet = dir_.file("tracks.cue");
  const std::string third = dir_.file("Track 03.bin");
  const std::vector<uint8_t> third_bytes = read_file(third);

  // Through corvadelctl: refused with the text every description gets.
  ASSERT_EQ(::unlink(third.c_str()), 0);
  const RunResult result = ctl({"mount", "1", sheet});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Fail to mount CD/DVD image!\nThe data file '" + third + "' that '" + sheet +
                            "' names cannot be used: There is no file '" + third + "'.\n");
  EXPECT_EQ(list(), (std::vector<std::string>{"1\tD:\tNo Media"}));

  // In the daemon: a saved mount whose track file is gone at restart leaves
  // the drive empty.
  ASSERT_TRUE(write_file(third, third_bytes));
  ASSERT_NE(mount(sheet), nullptr);
  stop_daemon();
  ASSERT_EQ(::unlink(third.c_str()), 0);
  start_daemon();
  EXPECT_TRUE(list_becomes({"1\tD:\tNo Media"}));
  EXPECT_NE(daemon_->log().find("could not be reopened"), std::string::npos) << daemon_->log();
}

// info names every track file of the sheet and where it starts in the
// files laid end to end, as text and as JSON.
TEST_F(MultiFileCueTest, InfoListsEveryTrackFileWithItsBase) {
  const MultiFileCue image = write_images(PregapStyle::kIndexZero);
  ASSERT_GT(image.files.size(), 1u);
  std::string lines = "data files: " + std::to_string(image.files.size()) + "\n";
  std::string json = "\"data_files\":[";
  uint64_t base = 0;
  for (std::size_t i = 0; i < image.files.size(); ++i) {
    const std::string path = dir_.file(image.file_names[i]);
    lines += "  " + path + " (from byte " + std::to_string(base) + ")\n";
    json += std::string(i == 0 ? "" : ",") + "{\"path\":\"" + path + "\",\"base\":" + std::to_string(base) + "}";
    base += image.files[i].size();
  }
  json += "]";
  const RunResult text = ctl({"info", dir_.file("tracks.cue")});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  EXPECT_NE(text.out.find("data file: " + dir_.file(image.file_names[0]) + "\n" + lines + "description file: "),
            std::string::npos)
      << text.out;
  const RunResult as_json = ctl({"info", "--json", dir_.file("tracks.cue")});
  ASSERT_EQ(as_json.exit_code, 0) << as_json.err;
  EXPECT_NE(as_json.out.find(json), std::string::npos) << as_json.out;
  // A sheet with one file has no list.
  const RunResult one = ctl({"info", dir_.file("disc.cue")});
  ASSERT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.out.find("data files:"), std::string::npos) << one.out;
}

TEST_F(MultiFileCueTest, CompressPacksTheTracksIntoOneUifAndDecompressGivesOneBin) {
  const MultiFileCue image = write_images(PregapStyle::kIndexZero);
  const std::string uif = dir_.file("tracks.uif");
  RunResult run = ctl({"compress", dir_.file("tracks.cue"), uif});
  ASSERT_EQ(run.exit_code, 0) << run.err;

  run = ctl({"decompress", uif, dir_.file("back.iso")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(read_file(dir_.file("back.bin")) == image.bin) << "the BIN is not the track files joined";
  std::string expected_sheet = image.one_file_sheet;
  expected_sheet.replace(expected_sheet.find("disc.bin"), 8, "back.bin");
  const std::vector<uint8_t> sheet = read_file(dir_.file("back.cue"));
  EXPECT_EQ(std::string(sheet.begin(), sheet.end()), expected_sheet);

  // The UIF itself and what came back out of it present the same disc.
  std::unique_ptr<DriveReader> drive = mount(dir_.file("tracks.cue"));
  ASSERT_NE(drive, nullptr);
  const DiscAnswers original = answers_of(*drive);
  for (const std::string& other : {uif, dir_.file("back.cue")}) {
    SCOPED_TRACE(other);
    drive = mount(other);
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(answers_of(*drive) == original);
  }
}

}  // namespace
}  // namespace corv::cli::testing
