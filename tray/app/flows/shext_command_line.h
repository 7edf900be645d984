#pragma once
// The tray program's command line. Arguments (the program name not counted)
// are compared without regard to case:
//
//   none, or a first argument other than "/shext"      normal start in the tray
//   "/shext" alone                                     normal start
//   "/shext" and a second argument not "MOUNT_FILES"   end at once
//   "/shext" "MOUNT_FILES" with fewer than 4 arguments end at once
//   "/shext" "MOUNT_FILES" drive image-path [...]      mount, then end; an
//                                                      invalid drive mounts nothing
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corv::app {

enum class StartAction { kTray, kQuit, kMountAndQuit };

struct StartCommand {
  StartAction action = StartAction::kTray;
  // kMountAndQuit only.
  uint32_t drive_id = 0;
  std::string image_path;  // as given (quotes not yet stripped)
};

StartCommand parse_start_command(const std::vector<std::string>& arguments);

// A drive identifier written as "0x" or "0X" and hexadecimal digits (either
// case) up to the end; blanks and tabs before the "0x" are skipped, and a "-"
// as the very first character negates the value (modulo 2^32). Nothing for
// any other character, for no digit at all, or for a value beyond 32 bits.
std::optional<uint32_t> parse_drive_identifier(std::string_view text);

// An image path as given on the command line: when it begins with a double
// quote, the text after it up to the next double quote (or the end).
std::string strip_path_quotes(std::string_view text);

}  // namespace corv::app
