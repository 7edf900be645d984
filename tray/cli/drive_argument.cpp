/*
 * Turns a drive argument into a drive identifier. parse_drive_argument reads decimal or "0x"
 * hexadecimal numbers, and parse_drive_letter_argument reads "X:"; neither needs the driver, so
 * commands use them to reject bad text early. resolve_drive_argument tries a number first, then
 * looks the letter up in the driver's drive summaries. When the letter is not found, it builds a
 * one-line problem naming the letters that are held.
 */
#include "tray/cli/drive_argument.h"

#include <cctype>

#include "tray/app/client/zvxdapi.h"
#include "tray/app/flows/drive_summary.h"
#include "tray/app/flows/shext_command_line.h"

namespace corv::cli {

std::optional<uint32_t> parse_drive_argument(std::string_view text) {
  // Text starting with "0x" goes to the shared hexadecimal parser. "0x" alone has size 2, falls
  // through to the decimal loop and fails on the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return app::parse_drive_identifier(text);
  }
  if (text.empty()) return std::nullopt;
  // Decimal digits only, with no sign or spaces; leading zeros are fine ("007" is 7). Checking
  // after every digit keeps the 64-bit value from overflowing. "4294967296" fails at its last
  // digit.
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<char> parse_drive_letter_argument(std::string_view text) {
  // The colon is required: "x" alone is more likely a slip than a drive.
  if (text.size() != 2 || text[1] != ':') return std::nullopt;
  text.remove_suffix(1);
  // The cast to unsigned char keeps bytes above 127 from reaching isalpha and toupper as negative
  // values.
  if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

bool is_drive_letter_argument(std::string_view text) { return parse_drive_letter_argument(text).has_value(); }

DriveLookup resolve_drive_argument(app::Zvxdapi& driver, std::string_view text) {
  DriveLookup lookup;
  if (const std::optional<uint32_t> id = parse_drive_argument(text)) {
    lookup.drive_id = id;
    return lookup;
  }
  const std::optional<char> letter = parse_drive_letter_argument(text);
  if (!letter) {
    lookup.problem = "'" + std::string(text) + "' is neither a drive identifier nor a drive letter";
    lookup.usage = true;
    return lookup;
  }
  // held collects the letters of the drives passed over. The loop returns at the first match, so
  // held is used only when no drive has the letter, and then it lists every lettered drive, for
  // example "E: (drive 0), G: (drive 2)".
  std::string held;
  for (const app::DriveSummary& drive : app::list_drive_summaries(driver)) {
    if (drive.letter == *letter) {
      lookup.drive_id = drive.drive_id;
      return lookup;
    }
    if (drive.letter != 0) {
      held += (held.empty() ? "" : ", ") + std::string{drive.letter, ':'} + " (drive " +
              std::to_string(drive.drive_id) + ")";
    }
  }
  // usage stays false because the argument was well formed; only the drive is missing.
  lookup.problem = "No virtual drive has the letter " + std::string{*letter, ':'} + "; ";
  lookup.problem += held.empty() ? "no drive has a letter." : "the letters held are " + held + ".";
  return lookup;
}

}  // namespace corv::cli
