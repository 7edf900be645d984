#pragma once
// The logic of the drive letter dialog ("Change Drive Letter") and of
// applying its choice. The driver applies the letter; nothing here reports
// success or failure to the user.
//
// Offered letters, for a drive identifier other than 0 whose query succeeds:
// from D to Z in order, the drive's current letter (compared in upper case;
// selected), and every letter at which no drive exists. A, B and C are never
// offered. Here a letter "has a drive" when another virtual drive holds it
// (letters_held_by_drives). OK is enabled exactly while an item is selected.
//
// Applying: query the drive again into a fresh 1024-byte record; when that
// succeeds, write the chosen letter (or 0) into its byte 9 and send it as the
// letter request. Nothing is sent when the query fails.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tray/app/client/zvxdapi.h"

namespace corv::app {

inline constexpr char kFirstOfferedLetter = 'D';
inline constexpr char kLastOfferedLetter = 'Z';

// Whether a drive exists at the root of a letter ('A'..'Z').
using DriveAtLetter = std::function<bool(char letter)>;

struct DriveLetterItem {
  std::string text;  // "X:"
  char letter = 0;
};

class DriveLetterDialog {
 public:
  static DriveLetterDialog create(Zvxdapi& driver, uint32_t drive_id, const DriveAtLetter& drive_at);
  // The dialog for a drive whose query answered `current_letter` (0: none).
  static DriveLetterDialog for_letter(uint32_t drive_id, char current_letter, const DriveAtLetter& drive_at);

  uint32_t drive_id() const { return drive_id_; }
  const std::vector<DriveLetterItem>& items() const { return items_; }
  std::optional<std::size_t> selected() const { return selected_; }
  void select(std::optional<std::size_t> index);
  bool ok_enabled() const { return selected_.has_value(); }
  // OK: stores the selected letter as the chosen one. Whether one was selected.
  bool accept();
  // 0 until OK was accepted with a selection.
  char chosen_letter() const { return chosen_letter_; }

 private:
  uint32_t drive_id_ = 0;
  std::vector<DriveLetterItem> items_;
  std::optional<std::size_t> selected_;
  char chosen_letter_ = 0;
};

// The letters the driver's drives hold (each listed drive queried).
std::set<char> letters_held_by_drives(Zvxdapi& driver);

// The platform's test "does a drive exist at this letter's root", as the
// drive letter dialog uses it here: whether a virtual drive holds the letter.
DriveAtLetter drive_at_letter_from(std::set<char> held);

// After OK: queries the drive afresh and sends the letter request with
// `letter` (0 removes the letter). False when the query failed (nothing was
// sent) or the driver refused the request; the dialog ignores the answer.
bool apply_drive_letter(Zvxdapi& driver, uint32_t drive_id, char letter);

}  // namespace corv::app
