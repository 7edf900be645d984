/*
 * Checks how the start arguments pick the tray's start action (tray only, quit, or mount then
 * quit), how drive identifiers are parsed from hexadecimal, and how quotes are stripped from image
 * paths. Each test walks a table of inputs and expected results.
 */
#include "tray/app/flows/shext_command_line.h"

#include <gtest/gtest.h>

namespace corv::app {
namespace {

// The switch and the verb match in any letter case. "/shext" alone still starts the tray, but
// "/shext" followed by anything short of a full mount request quits. A complete request keeps the
// fourth argument as given, quotes included, and ignores any arguments after it.
TEST(StartCommand, FollowsTheShellExtensionArguments) {
  struct Case {
    std::vector<std::string> args;
    StartAction action;
    uint32_t drive = 0;
    std::string path;
  };
  const Case cases[] = {
      {{}, StartAction::kTray},
      {{"/other", "MOUNT_FILES", "0x1", "a.iso"}, StartAction::kTray},
      {{"/shext"}, StartAction::kTray},
      {{"/SHEXT", "something"}, StartAction::kQuit},
      {{"/shext", "MOUNT_FILES"}, StartAction::kQuit},
      {{"/shext", "MOUNT_FILES", "0x1A"}, StartAction::kQuit},
      {{"/shext", "mount_files", "0x1A", "\"/images/a b.iso\""}, StartAction::kMountAndQuit, 26,
       "\"/images/a b.iso\""},
      {{"/Shext", "MOUNT_FILES", "0x1a", "/x.iso", "ignored"}, StartAction::kMountAndQuit, 26, "/x.iso"},
      {{"/shext", "MOUNT_FILES", "26", "/x.iso"}, StartAction::kQuit},  // no 0x: nothing mounted
  };
  for (const Case& c : cases) {
    const StartCommand command = parse_start_command(c.args);
    EXPECT_EQ(command.action, c.action) << ::testing::PrintToString(c.args);
    // Drive and path are compared only for mount cases, because the tests expect nothing of them
    // for the other actions.
    if (c.action == StartAction::kMountAndQuit) {
      EXPECT_EQ(command.drive_id, c.drive);
      EXPECT_EQ(command.image_path, c.path);
    }
  }
}

// A leading '-' negates modulo 2^32, so "-0x1" gives 0xFFFFFFFF. Blanks may follow the sign ("-
// 0x2") or start the text, but a blank before the sign, a trailing blank, or a value wider than 32
// bits is rejected.
TEST(DriveIdentifier, HexadecimalAfter0xWithLeadingBlanksAndSign) {
  struct Case {
    const char* text;
    std::optional<uint32_t> value;
  };
  const Case cases[] = {
      {"0x1A", 26u},
      {"0X1a", 26u},
      {" \t0x10", 16u},
      {"-0x1", 0xFFFFFFFFu},
      {"- 0x2", 0xFFFFFFFEu},
      {"0xFFFFFFFF", 0xFFFFFFFFu},
      {"26", std::nullopt},
      {"0x", std::nullopt},
      {"0x1G", std::nullopt},
      {"0x1 ", std::nullopt},
      {" -0x1", std::nullopt},  // the sign counts only as the very first character
      {"0x100000000", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_drive_identifier(c.text), c.value) << '"' << c.text << '"';
}

// Stripping starts only when the first character is a quote, and the result ends at the next quote
// or at the end of the text. Quotes inside an unquoted path are kept.
TEST(PathQuotes, OpeningQuoteDroppedAndTextEndsAtTheNext) {
  EXPECT_EQ(strip_path_quotes("\"/a b/c.iso\""), "/a b/c.iso");
  EXPECT_EQ(strip_path_quotes("\"/a b/c.iso\" rest"), "/a b/c.iso");
  EXPECT_EQ(strip_path_quotes("\"/unterminated.iso"), "/unterminated.iso");
  EXPECT_EQ(strip_path_quotes("/plain \"x\".iso"), "/plain \"x\".iso");
  EXPECT_EQ(strip_path_quotes(""), "");
}

}  // namespace
}  // namespace corv::app
