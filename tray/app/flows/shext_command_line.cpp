/*
 * Turns the tray program's arguments into a start action by matching the shell-extension switch
 * and the mount command without regard to case, then reading a hexadecimal drive identifier and
 * the image path. parse_start_command lowers its answer from mount to quit when a later check
 * fails, and uses parse_drive_identifier for the third argument; strip_path_quotes is left for the
 * caller to apply to the path.
 */
#include "tray/app/flows/shext_command_line.h"

#include <cctype>

namespace corv::app {
namespace {

constexpr std::string_view kShellExtensionSwitch = "/shext";
constexpr std::string_view kMountFilesCommand = "MOUNT_FILES";
constexpr std::size_t kMountArgumentCount = 4;
// The largest 32-bit value. The loop returns as soon as the running value passes it, so the 64-bit
// accumulator can never overflow.
constexpr uint64_t kIdentifierLimit = 0xFFFFFFFFu;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

StartCommand parse_start_command(const std::vector<std::string>& arguments) {
  StartCommand command;
  if (arguments.size() < 2 || !equals_ignoring_case(arguments[0], kShellExtensionSwitch)) return command;
  // Once the switch matches, the answer is at least quit, whatever the later arguments hold.
  command.action = StartAction::kQuit;
  // The command name is checked before the count, so "/shext" "MOUNT_FILES" "0x1" quits without
  // reading the drive.
  if (!equals_ignoring_case(arguments[1], kMountFilesCommand) || arguments.size() < kMountArgumentCount) {
    return command;
  }
  std::optional<uint32_t> drive = parse_drive_identifier(arguments[2]);
  if (!drive) return command;
  command.action = StartAction::kMountAndQuit;
  command.drive_id = *drive;
  command.image_path = arguments[3];
  return command;
}

std::optional<uint32_t> parse_drive_identifier(std::string_view text) {
  std::size_t at = 0;
  // The sign is taken only at index 0, before any blanks: "- 0x1" is accepted, while " -0x1" is
  // refused because the '-' is left where the "0x" should be.
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) at = 1;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  // text.size() - at cannot wrap, because at is at most text.size() here.
  if (text.size() - at < 2 || text[at] != '0' || (text[at + 1] != 'x' && text[at + 1] != 'X')) return std::nullopt;
  at += 2;
  if (at == text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const int digit = hex_digit_value(text[at]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > kIdentifierLimit) return std::nullopt;
  }
  const uint32_t magnitude = static_cast<uint32_t>(value);
  // The negation wraps modulo 2^32: "-0x1" gives 0xFFFFFFFF, and "-0x0" gives 0.
  return negative ? static_cast<uint32_t>(0u - magnitude) : magnitude;
}

std::string strip_path_quotes(std::string_view text) {
  if (text.empty() || text[0] != '"') return std::string(text);
  const std::string_view inner = text.substr(1);
  // When there is no closing quote, find returns npos and substr keeps the rest: "\"a b\" c" gives
  // "a b", and "\"a b" gives "a b".
  return std::string(inner.substr(0, inner.find('"')));
}

}  // namespace corv::app
