// The decisions behind the drive menu's items that leave the program: the
// help addresses, the companion editor's launch, browsing a drive and the
// open dialog's filter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/records/control_codes.h"
#include "tests/tray_app/client_fixture.h"
#include "tray/app/flows/browse_drive.h"
#include "tray/app/flows/companion_editor.h"
#include "tray/app/flows/drive_letter_dialog.h"
#include "tray/app/flows/file_dialog_filter.h"
#include "tray/app/flows/help_links.h"
#include "tray/app/texts.h"

namespace corv::app::testing {
namespace {

TEST(HelpLinks, TutorialTableHasItsSeparatorsWhereTheMenuHasThem) {
  const auto rows = tutorial_rows();
  ASSERT_EQ(rows.size(), 26u);
  std::vector<std::size_t> separators;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].separator) {
      separators.push_back(i + 1);
      EXPECT_TRUE(rows[i].caption.empty() && rows[i].address.empty());
    } else {
      EXPECT_FALSE(rows[i].caption.empty());
      EXPECT_EQ(rows[i].address.rfind("http://", 0), 0u) << rows[i].caption;
    }
  }
  EXPECT_THAT(separators, ::testing::ElementsAre(4, 7, 12, 16, 20, 23));
  EXPECT_EQ(rows[0].caption, "How to create ISO image.");
  EXPECT_EQ(rows[25].caption, "More ...");
  // For the first row, web_address is checked to give the row's address with kAddressQuerySuffix
  // appended.
  EXPECT_EQ(web_address(rows[0].address), std::string(rows[0].address) + std::string(kAddressQuerySuffix));
}

TEST(HelpLinks, SupportMailCarriesTheSubjectEncoded) {
  // The subject is percent-encoded, with spaces as %20 and the exclamation mark as %21, so the
  // whole address is one string with no raw blanks.
  EXPECT_EQ(support_mail_address(),
            "mailto:support@quorvane.com?subject=I%20need%20help%20for%20Corvadel%20v2.7.106%21");
}

// Leading spaces and tabs are skipped. An unquoted program ends at the first blank. A program in
// double or single quotes keeps its blanks and ends only at the same kind of quote, so a quote of
// the other kind stays in the name. An unterminated quote runs to the end, and backslashes pass
// unchanged. Empty text, blanks only or an empty quoted program all give an empty program.
TEST(CompanionEditor, ProgramFromTheCommandText) {
  const struct {
    const char* command;
    const char* program;
  } cases[] = {
      {"/opt/editor/bin/editor %1", "/opt/editor/bin/editor"},
      {" \t/usr/bin/editor\t--open", "/usr/bin/editor"},
      {"\"/opt/My Editor/editor\" \"%1\"", "/opt/My Editor/editor"},
      {"'/opt/My Editor/editor' %1", "/opt/My Editor/editor"},
      {"\"/opt/unterminated", "/opt/unterminated"},
      {"'/mixed\" quote' x", "/mixed\" quote"},
      {"C:\\\\Editor\\\\editor.exe", "C:\\\\Editor\\\\editor.exe"},
      {"", ""},
      {"   ", ""},
      {"\"\" %1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(editor_program_from_command(c.command), c.program) << c.command;
}

using CompanionEditorTest = ClientTest;

// Drive E holds an image and F is empty. Editing passes the image path as the argument, while an
// empty drive or the unknown id 999 gives an empty argument. Burning passes "/cdburner" whatever
// the drive holds.
TEST_F(CompanionEditorTest, EditHandsOverTheImageBurnTheBurnerArgumentAbsentOpensTheDownloadPage) {
  const uint32_t mounted = server_->add_drive('E', "/srv/images/disc.iso");
  const uint32_t empty = server_->add_drive('F');

  const EditorLaunch edit = plan_editor_launch("/usr/bin/editor %1", EditorAction::kEdit, client_, mounted);
  EXPECT_EQ(edit.program, "/usr/bin/editor");
  EXPECT_EQ(edit.argument, "/srv/images/disc.iso");
  EXPECT_TRUE(edit.download_address.empty());

  EXPECT_EQ(plan_editor_launch("/usr/bin/editor", EditorAction::kEdit, client_, empty).argument, "");
  EXPECT_EQ(plan_editor_launch("/usr/bin/editor", EditorAction::kEdit, client_, 999).argument, "");
  EXPECT_EQ(plan_editor_launch("/usr/bin/editor", EditorAction::kBurn, client_, mounted).argument, "/cdburner");

  // Counting the server's requests shows that with no command, or a command of blanks only, the
  // plan goes straight to the download page without querying the drive.
  const std::size_t requests_before = server_->requests().size();
  for (const std::optional<std::string>& command : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
    const EditorLaunch absent = plan_editor_launch(command, EditorAction::kEdit, client_, mounted);
    EXPECT_TRUE(absent.program.empty());
    EXPECT_EQ(absent.download_address, web_address(kDownloadAddress));
  }
  EXPECT_EQ(server_->requests().size(), requests_before) << "an absent editor needs no drive query";
}

// With no summary the drive was not queried, and with no image there is no media, even when the
// letter is 0. An image without a letter gives kNoLetter. Otherwise the folder is the image path
// up to and including its last slash, so a dot in a folder name changes nothing, and an image at
// the root gives "/".
TEST(BrowseDrive, OutcomeByWhatTheDriveHolds) {
  EXPECT_EQ(plan_browse(std::nullopt).outcome, BrowseOutcome::kNotQueried);
  EXPECT_EQ(plan_browse(DriveSummary{1, 'E', std::nullopt}).outcome, BrowseOutcome::kNoMedia);
  EXPECT_EQ(plan_browse(DriveSummary{1, 0, std::nullopt}).outcome, BrowseOutcome::kNoMedia);
  EXPECT_EQ(plan_browse(DriveSummary{1, 0, "/srv/disc.iso"}).outcome, BrowseOutcome::kNoLetter);
  const BrowsePlan open = plan_browse(DriveSummary{1, 'E', "/srv/my.images/disc"});
  EXPECT_EQ(open.outcome, BrowseOutcome::kOpenFolder);
  EXPECT_EQ(open.folder, "/srv/my.images/");
  EXPECT_EQ(plan_browse(DriveSummary{1, 'E', "/disc.iso"}).folder, "/");
}

TEST(DriveLetterDialogState, FromAKnownLetterWithoutDriver) {
  // The drive at G with D, E and F in use: G (selected) and H to Z.
  const DriveLetterDialog at_g = DriveLetterDialog::for_letter(5, 'g', drive_at_letter_from({'D', 'E', 'F'}));
  // G through Z is 20 letters. The lowercase 'g' passed in still matches the "G:" item, which
  // comes first and is selected.
  ASSERT_EQ(at_g.items().size(), 20u);
  EXPECT_EQ(at_g.items().front().text, "G:");
  EXPECT_EQ(at_g.selected(), std::optional<std::size_t>(0));
  EXPECT_EQ(at_g.items().back().letter, 'Z');
  // Without a letter nothing is selected and OK waits.
  const DriveLetterDialog none = DriveLetterDialog::for_letter(5, 0, drive_at_letter_from({'D', 'E'}));
  // With no letter, the list starts at the first letter not in use, here F after D and E.
  EXPECT_EQ(none.items().front().text, "F:");
  EXPECT_FALSE(none.selected());
  EXPECT_FALSE(none.ok_enabled());
}

TEST(FileDialogFilter, PairsBecomeQtNameFilters) {
  // Each "description|patterns" pair becomes "description (patterns)", with semicolons turned into
  // spaces, "*.*" turned into "*" and the pairs joined by ";;". Text with no "|" gives no filter
  // at all.
  EXPECT_EQ(file_dialog_name_filters("Images(*.iso;*.uif)|*.iso;*.uif|All Files(*.*)|*.*"),
            "Images(*.iso;*.uif) (*.iso *.uif);;All Files(*.*) (*)");
  EXPECT_EQ(file_dialog_name_filters("lonely description"), "");
  // The menu's own filter text must convert too, keeping its pattern list and ending with the
  // all-files entry.
  const std::string menu = file_dialog_name_filters(texts::kMountDialogFilter);
  EXPECT_NE(menu.find("*.vaporCD *.VC4"), std::string::npos);
  EXPECT_TRUE(menu.ends_with(";;All Files(*.*) (*)")) << menu;
}

}  // namespace
}  // namespace corv::app::testing
