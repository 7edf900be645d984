#pragma once
// Conversions between the UTF-8 text the code works in and the platform's wide
// strings (UTF-16, stored little-endian wherever they become bytes: registry
// REG_SZ data, mount manager names).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corv::platform {

// Null when `text` is not valid UTF-8.
std::optional<std::u16string> utf8_to_utf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

// Little-endian bytes of `text` (no terminator added).
std::vector<uint8_t> utf16_bytes(std::u16string_view text);
// Reads little-endian UTF-16 from `bytes`; an odd last byte is ignored.
std::u16string utf16_from_bytes(std::span<const uint8_t> bytes);

}  // namespace corv::platform
