/*
 * Exercises the drive-count dialog, the drive-letter dialog, the count menu items and the drive
 * summaries against the fake driver server that the ClientTest fixture connects to. Each test
 * seeds drives in the fake model or scripts an answer, builds a dialog or list from what the
 * client reads back, then checks the offered items, the selection and the requests the server
 * recorded. Sent values are decoded from the raw little-endian request input, so the tests check
 * what crossed the socket rather than the dialogs' own state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "tests/tray_app/client_fixture.h"
#include "tray/app/flows/drive_count_dialog.h"
#include "tray/app/flows/drive_letter_dialog.h"
#include "tray/app/flows/drive_summary.h"

namespace corv::app::testing {
namespace {

using ::testing::ElementsAre;

// Keeps arrival order and skips every other control code, so ElementsAre on the result checks
// exactly the set-count requests and their sequence.
std::vector<uint32_t> sent_counts(FakeDriverServer& server) {
  std::vector<uint32_t> counts;
  for (const host::RequestFrame& request : server.requests()) {
    if (request.control_code == IOCTL_VDRIVE_SET_COUNT) counts.push_back(load_le32(request.input.data()));
  }
  return counts;
}

std::vector<std::string> item_texts(const DriveLetterDialog& dialog) {
  std::vector<std::string> texts;
  for (const DriveLetterItem& item : dialog.items()) texts.push_back(item.text);
  return texts;
}

// Inclusive on both ends: ('G', 'J') gives "G:", "H:", "I:", "J:".
std::vector<std::string> letters_from(char first, char last) {
  std::vector<std::string> texts;
  for (char c = first; c <= last; ++c) texts.push_back(std::string{c, ':'});
  return texts;
}

using DriveCountDialogTest = ClientTest;

// Three drives make the current count 3; with "Disable" at index 0 each count sits at its own
// index, so the item selected is index 3.
TEST_F(DriveCountDialogTest, OffersDisableAndOneToFifteenWithTheCurrentCountSelected) {
  for (int i = 0; i < 3; ++i) server_->add_drive();
  DriveCountDialog dialog = DriveCountDialog::create(client_);
  ASSERT_EQ(dialog.items().size(), 16u);
  EXPECT_EQ(dialog.items()[0].text, "Disable");
  EXPECT_EQ(dialog.items()[0].value, 0u);
  for (uint32_t i = 1; i <= 15; ++i) {
    EXPECT_EQ(dialog.items()[i].text, std::to_string(i));
    EXPECT_EQ(dialog.items()[i].value, i);
  }
  ASSERT_TRUE(dialog.selected());
  EXPECT_EQ(dialog.items()[*dialog.selected()].text, "3");
  EXPECT_TRUE(dialog.ok_enabled());

  // Index 7 holds value 7, so accepting sends one set-count of 7 and the model grows from three
  // drives to seven, the new ones taking the next identifiers.
  dialog.select(7);
  ASSERT_TRUE(dialog.accept(client_));
  EXPECT_THAT(sent_counts(*server_), ElementsAre(7u));
  EXPECT_EQ(server_->drives().size(), 7u);
}

TEST_F(DriveCountDialogTest, UnknownOrTooLargeCounts) {
  // No drive: the list fails, so "Disable" is preselected.
  DriveCountDialog none = DriveCountDialog::create(client_);
  ASSERT_TRUE(none.selected());
  EXPECT_EQ(*none.selected(), 0u);

  // Twenty drives reported: nothing selected, OK disabled until a choice.
  std::vector<uint32_t> ids;
  // Twenty identifiers exceed the fifteen counts offered, so no item matches the reported count.
  for (uint32_t id = 1; id <= 20; ++id) ids.push_back(id);
  server_->script_always(IOCTL_VDRIVE_LIST, answer_with(STATUS_SUCCESS, encode_drive_list(ids)));
  DriveCountDialog many = DriveCountDialog::create(client_);
  EXPECT_FALSE(many.selected());
  EXPECT_FALSE(many.ok_enabled());
  EXPECT_FALSE(many.accept(client_));
  many.select(99);
  EXPECT_FALSE(many.ok_enabled()) << "an index past the items selects nothing";
  many.select(0);
  EXPECT_TRUE(many.ok_enabled());
  // Index 0 is "Disable", so the only request sent carries a count of 0.
  EXPECT_TRUE(many.accept(client_));
  EXPECT_THAT(sent_counts(*server_), ElementsAre(0u));
}

// The menu path sends without a dialog, so 2 goes out although two drives already exist, and the
// final 0 leaves the model with no drives.
TEST_F(DriveCountDialogTest, MenuItemsSendTheirCountEvenWhenUnchanged) {
  for (int i = 0; i < 2; ++i) server_->add_drive();
  send_menu_drive_count(client_, 2);
  send_menu_drive_count(client_, 4);
  send_menu_drive_count(client_, 0);
  EXPECT_THAT(sent_counts(*server_), ElementsAre(2u, 4u, 0u));
  EXPECT_TRUE(server_->drives().empty());
}

using DriveLetterDialogTest = ClientTest;

// D, E, F and K belong to other drives and are left out of the list; G belongs to this drive, so
// it is kept and preselected, while chosen_letter stays 0 until accept.
TEST_F(DriveLetterDialogTest, OffersTheCurrentLetterSelectedAndTheFreeOnes) {
  server_->add_drive('D');
  server_->add_drive('E');
  server_->add_drive('F');
  const uint32_t id = server_->add_drive('g');  // compared in upper case
  server_->add_drive('K');
  DriveLetterDialog dialog = DriveLetterDialog::create(client_, id, drive_at_letter_from(letters_held_by_drives(client_)));
  std::vector<std::string> expected = letters_from('G', 'J');
  for (const std::string& text : letters_from('L', 'Z')) expected.push_back(text);
  EXPECT_EQ(item_texts(dialog), expected);
  ASSERT_TRUE(dialog.selected());
  EXPECT_EQ(dialog.items()[*dialog.selected()].letter, 'G');
  EXPECT_TRUE(dialog.ok_enabled());
  EXPECT_EQ(dialog.chosen_letter(), 0);

  // Choosing the current letter still sends the request.
  ASSERT_TRUE(dialog.accept());
  EXPECT_EQ(dialog.chosen_letter(), 'G');
  ASSERT_TRUE(apply_drive_letter(client_, id, dialog.chosen_letter()));
  const host::RequestFrame sent = server_->requests().back();
  EXPECT_EQ(sent.control_code, IOCTL_VDRIVE_SET_LETTER);
  // These checks pin the set-letter input layout: the drive identifier as little-endian at byte 4
  // and the letter at byte 9.
  EXPECT_EQ(sent.input[9], 'G');
  EXPECT_EQ(load_le32(sent.input.data() + 4), id);
}

// E is held by the other drive, so the list is D, then F to Z, and index 1 is F; a drive with no
// letter has nothing to preselect.
TEST_F(DriveLetterDialogTest, DriveWithoutLetterGetsFreeLettersAndNoSelection) {
  server_->add_drive('E');
  const uint32_t id = server_->add_drive();
  DriveLetterDialog dialog = DriveLetterDialog::create(client_, id, drive_at_letter_from(letters_held_by_drives(client_)));
  std::vector<std::string> expected = {"D:"};
  for (const std::string& text : letters_from('F', 'Z')) expected.push_back(text);
  EXPECT_EQ(item_texts(dialog), expected);
  EXPECT_FALSE(dialog.selected());
  EXPECT_FALSE(dialog.ok_enabled());
  EXPECT_FALSE(dialog.accept());
  dialog.select(1);
  EXPECT_TRUE(dialog.ok_enabled());
  ASSERT_TRUE(dialog.accept());
  EXPECT_EQ(dialog.chosen_letter(), 'F');
  ASSERT_TRUE(apply_drive_letter(client_, id, dialog.chosen_letter()));
  EXPECT_EQ(server_->drive(id)->letter, 'F');
}

// Identifier 0 is never queried; 42 is queried once by create and once by apply_drive_letter, and
// the model refuses both, so no set-letter request follows.
TEST_F(DriveLetterDialogTest, NothingOfferedOrSentWithoutAQueryableDrive) {
  const auto nothing_taken = [](char) { return false; };
  DriveLetterDialog zero = DriveLetterDialog::create(client_, 0, nothing_taken);
  EXPECT_TRUE(zero.items().empty());
  EXPECT_TRUE(server_->requests().empty()) << "identifier 0 is not even queried";

  DriveLetterDialog unknown = DriveLetterDialog::create(client_, 42, nothing_taken);
  EXPECT_TRUE(unknown.items().empty());
  EXPECT_FALSE(unknown.ok_enabled());

  EXPECT_FALSE(apply_drive_letter(client_, 42, 'E'));
  EXPECT_THAT(server_->codes(), ElementsAre(IOCTL_VDRIVE_QUERY, IOCTL_VDRIVE_QUERY)) << "no letter request";
}

// The model accepts letter 0 and stores it, which leaves the drive with no letter.
TEST_F(DriveLetterDialogTest, ApplyingZeroRemovesTheLetter) {
  const uint32_t id = server_->add_drive('E');
  ASSERT_TRUE(apply_drive_letter(client_, id, 0));
  EXPECT_EQ(server_->drive(id)->letter, 0);
}

using DriveSummaryTest = ClientTest;

// The script answers only for the broken identifier and returns nothing for the others, which fall
// through to the model; the refused drive is dropped while the order of the rest is kept.
TEST_F(DriveSummaryTest, DrivesInOrderWithoutThoseThatCannotBeQueried) {
  const uint32_t first = server_->add_drive('E', "/images/a.iso");
  const uint32_t broken = server_->add_drive();
  const uint32_t third = server_->add_drive();
  server_->script(IOCTL_VDRIVE_QUERY, [broken](const host::RequestFrame& request) -> std::optional<ScriptedAnswer> {
    if (load_le32(request.input.data()) == broken) return answer_with(STATUS_INVALID_PARAMETER);
    return std::nullopt;
  });
  const std::vector<DriveSummary> drives = list_drive_summaries(client_);
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].drive_id, first);
  EXPECT_EQ(drive_menu_caption(drives[0]), "E: /images/a.iso  ");
  EXPECT_EQ(drives[1].drive_id, third);
  EXPECT_EQ(drive_menu_caption(drives[1]), "?: No Media    ");
}

// The fixture adds no drive here, so the list request fails as in the count test and the result is
// an empty vector.
TEST_F(DriveSummaryTest, NoDrivesWhenTheListFails) { EXPECT_TRUE(list_drive_summaries(client_).empty()); }

}  // namespace
}  // namespace corv::app::testing
