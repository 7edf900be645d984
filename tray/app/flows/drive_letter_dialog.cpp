/*
 * Builds the drive letter dialog's items from D to Z, keeps the drive's current letter selected,
 * skips letters that drive_at reports as held, stores the user's pick on accept, and writes a
 * chosen letter back into a freshly queried drive record; letters_held_by_drives and
 * drive_at_letter_from give a drive_at test that ignores case.
 */
#include "tray/app/flows/drive_letter_dialog.h"

#include <cctype>

namespace corv::app {
namespace {

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

DriveLetterDialog DriveLetterDialog::create(Zvxdapi& driver, uint32_t drive_id, const DriveAtLetter& drive_at) {
  DriveLetterDialog dialog;
  dialog.drive_id_ = drive_id;
  // Identifier 0 or a failed query gives a dialog with no items and no selection, so OK stays
  // disabled.
  if (drive_id == 0) return dialog;
  DriveRecord record;
  if (!driver.query_drive(drive_id, &record)) return dialog;
  return for_letter(drive_id, record.letter(), drive_at);
}

DriveLetterDialog DriveLetterDialog::for_letter(uint32_t drive_id, char current_letter, const DriveAtLetter& drive_at) {
  DriveLetterDialog dialog;
  dialog.drive_id_ = drive_id;
  const char current = upper(current_letter);
  for (char letter = kFirstOfferedLetter; letter <= kLastOfferedLetter; ++letter) {
    // The current letter is tested before drive_at, so it stays offered although its own drive
    // holds it; its index is the item count before the push, so with D free and current E,
    // selected_ becomes 1.
    if (letter == current) {
      dialog.selected_ = dialog.items_.size();
    } else if (drive_at(letter)) {
      continue;
    }
    dialog.items_.push_back({std::string{letter, ':'}, letter});
  }
  return dialog;
}

void DriveLetterDialog::select(std::optional<std::size_t> index) {
  selected_ = index && *index < items_.size() ? index : std::nullopt;
}

bool DriveLetterDialog::accept() {
  if (!selected_) return false;
  chosen_letter_ = items_[*selected_].letter;
  return true;
}

std::set<char> letters_held_by_drives(Zvxdapi& driver) {
  std::set<char> held;
  std::vector<uint32_t> ids;
  if (!driver.list_drives(&ids)) return held;
  for (uint32_t id : ids) {
    DriveRecord record;
    // Letters are stored upper-cased, a letter of 0 is left out, and a drive whose query fails
    // adds nothing.
    if (driver.query_drive(id, &record) && record.letter() != 0) held.insert(upper(record.letter()));
  }
  return held;
}

DriveAtLetter drive_at_letter_from(std::set<char> held) {
  // The set is moved into the lambda, which owns it for as long as the DriveAtLetter lives.
  return [held = std::move(held)](char letter) { return held.count(upper(letter)) != 0; };
}

bool apply_drive_letter(Zvxdapi& driver, uint32_t drive_id, char letter) {
  DriveRecord record;
  if (!driver.query_drive(drive_id, &record)) return false;
  record.set_letter(letter);
  return driver.set_drive_letter(record);
}

}  // namespace corv::app
