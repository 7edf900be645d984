#pragma once
// A drive on corvadelctl's command line: its identifier, decimal ("26") or,
// as the tray program's command line writes it, hexadecimal after "0x"
// ("0x1A"); or its drive letter ("E:", any case), looked up in the
// daemon's drive records, since identifiers change when the drive count
// changes or the daemon restarts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corv::cli {

std::optional<uint32_t> parse_drive_argument(std::string_view text);

// 'E' for "E:" and "e:"; nothing for anything else.
std::optional<char> parse_drive_letter_argument(std::string_view text);

}  // namespace corv::cli

namespace corv::app {
class Zvxdapi;
}  // namespace corv::app

namespace corv::cli {

struct DriveLookup {
  std::optional<uint32_t> drive_id;  // found
  std::string problem;               // otherwise: why (one line)
  bool usage = false;                // the problem is a bad argument, not a missing drive
};

// The identifier `text` names: an identifier as it stands (whether the drive
// exists is the command's business), or the drive that holds the letter.
DriveLookup resolve_drive_argument(app::Zvxdapi& driver, std::string_view text);
// Whether `text` needs the daemon to be resolved (a letter).
bool is_drive_letter_argument(std::string_view text);

}  // namespace corv::cli
