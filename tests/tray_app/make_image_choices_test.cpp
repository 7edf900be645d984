// The make-image windows' decisions: output extension per format, save
// dialog, track rows, chosen track and the report after a run.
#include <gtest/gtest.h>

#include "tray/app/imaging/make_image_choices.h"
#include "tray/app/imaging/read_results.h"

namespace corv::app {
namespace {

TEST(MakeImageChoices, OutputExtensionFollowsTheFormat) {
  struct Case {
    std::string output;
    bool make_image;
    ImageFormat format;
    std::string expected;
  };
  const Case cases[] = {
      {"/img/disc.uif", true, ImageFormat::kIso, "/img/disc.iso"},
      {"/img/disc.iso", true, ImageFormat::kBinCue, "/img/disc.bin"},
      {"/img/disc.iso", true, ImageFormat::kNrg, "/img/disc.nrg"},
      {"/img/disc", true, ImageFormat::kUif, "/img/disc.uif"},          // no extension: appended
      {"/img.d/disc", true, ImageFormat::kIso, "/img.d/disc.iso"},      // a dot in a folder is no extension
      {"/img/disc.tar.iso", true, ImageFormat::kNrg, "/img/disc.tar.nrg"},  // only the last one goes
      {"/img/disc.iso", false, ImageFormat::kIso, "/img/disc.bif"},     // boot image
      {"disc.nrg", true, ImageFormat::kIso, "disc.iso"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_image_extension(c.output, c.make_image, c.format), c.expected) << c.output;
  }
  EXPECT_EQ(image_format_of_index(-1), ImageFormat::kIso);
  EXPECT_EQ(image_format_of_index(3), ImageFormat::kUif);
  EXPECT_EQ(image_save_dialog(false, ImageFormat::kUif).default_extension, "bif");
  EXPECT_EQ(image_save_dialog(true, ImageFormat::kBinCue).filter, "CUE/BIN image file(Cue/Bin File)|*.BIN");
}

CDC_TOC_DESC track(uint8_t number, uint32_t lba, bool data) {
  CDC_TOC_DESC t;
  t.track = number;
  t.lba = lba;
  t.control = data ? 4 : 0;
  return t;
}

TEST(MakeImageChoices, TrackRowsGiveSizeInMegabytesUpToTheNextTrackOrTheCapacity) {
  const std::vector<CDC_TOC_DESC> toc = {track(1, 0, true), track(2, 1024, false), track(3, 512, true)};
  const std::vector<TrackRow> rows = track_rows(toc, 1024 + 2 * 512);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].number, "1");
  EXPECT_EQ(rows[0].lba, "0");
  EXPECT_EQ(rows[0].size, "2M");  // 1024 sectors of 2048 bytes
  EXPECT_EQ(rows[0].mode, "Data Mode");
  EXPECT_EQ(rows[1].size, "");    // the next track starts before this one
  EXPECT_EQ(rows[1].mode, "Audio Mode");
  EXPECT_EQ(rows[2].size, "3M");  // the last track ends at the capacity: 1536 sectors
  // A track of 4 GiB (a long DVD session) is shown as such, not wrapped.
  const std::vector<TrackRow> big = track_rows({track(1, 0, true), track(2, 2097152, true)}, 2097152 + 16);
  EXPECT_EQ(big[0].size, "4096M");
}

TEST(MakeImageChoices, ChosenTrack) {
  EXPECT_EQ(chosen_track(true, -1, 3), std::optional<std::size_t>(2));
  EXPECT_EQ(chosen_track(true, 0, 3), std::optional<std::size_t>(2));  // the box wins over the row
  EXPECT_EQ(chosen_track(false, 1, 3), std::optional<std::size_t>(1));
  EXPECT_EQ(chosen_track(false, -1, 3), std::nullopt);
  EXPECT_EQ(chosen_track(false, 3, 3), std::nullopt);
  EXPECT_EQ(chosen_track(true, -1, 0), std::nullopt);
}

TEST(MakeImageChoices, ReportAfterARun) {
  const std::optional<ImageRunReport> made = image_run_report(0, 0, false);
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->success);
  EXPECT_EQ(made->caption, "Success");
  EXPECT_EQ(made->text, "Successfully made CD/DVD iamge.");
  const std::optional<ImageRunReport> no_disc = image_run_report(kReadResultNoDisc, 0, false);
  ASSERT_TRUE(no_disc);
  EXPECT_FALSE(no_disc->success);
  EXPECT_EQ(no_disc->caption, "ERROR");
  EXPECT_EQ(no_disc->text, "No CD in CD-ROM");
  EXPECT_EQ(image_run_report(0, 5, false)->text, "Occur error when compressing file.");
  // A cancelled run is not reported as made.
  EXPECT_EQ(image_run_report(0, 0, true), std::nullopt);
  EXPECT_EQ(image_run_report(0, 5, true), std::nullopt);
}

}  // namespace
}  // namespace corv::app
