/*
 * Formats the terminal front end's messages that take a drive number, a count, a letter or an
 * option.
 */
#include "tray/app/terminal_texts.h"

namespace corv::app::terminal_texts {

std::string drive_count_refused(uint32_t requested) {
  return "The driver refused the drive count " + std::to_string(requested) + ".";
}

std::string drive_count_differs(uint32_t resulting, uint32_t requested) {
  return "The driver presents " + std::to_string(resulting) + " drives instead of " + std::to_string(requested) + ".";
}

std::string unmount_failed(uint32_t drive_id) { return "Failed to unmount drive " + std::to_string(drive_id) + "."; }

std::string no_such_drive(uint32_t drive_id) { return "There is no virtual drive " + std::to_string(drive_id) + "."; }

std::string letter_not_offered(char letter, uint32_t drive_id, const std::string& offered) {
  // The letter is followed by a colon, so E becomes "E:".
  std::string text = "Drive letter " + std::string{letter, ':'} + " cannot be given to drive " +
                     std::to_string(drive_id) + ". ";
  // An empty list reads as no letter offered rather than an empty list.
  text += offered.empty() ? "No letter is offered." : "Letters offered: " + offered;
  return text;
}

std::string letter_refused(uint32_t drive_id) {
  return "The driver refused the drive letter of drive " + std::to_string(drive_id) + ".";
}

std::string option_line(std::string_view option, bool on) {
  // The on and off wording comes from kOptionOn and kOptionOff.
  return std::string(option) + ": " + std::string(on ? kOptionOn : kOptionOff);
}

}  // namespace corv::app::terminal_texts
