#pragma once
// A drive identifier on corvadelctl's command line: decimal ("26") or, as
// the tray program's command line writes it, hexadecimal after "0x" ("0x1A").
#include <cstdint>
#include <optional>
#include <string_view>

namespace corv::cli {

std::optional<uint32_t> parse_drive_argument(std::string_view text);

}  // namespace corv::cli
