#pragma once
// The key=value text of Login and Text PDUs: each pair is "key=value"
// followed by a NUL byte. Keys are at most 63 bytes of letters, digits, '.',
// '-', '+', '@', '_'; values are any bytes but NUL.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace corv::iscsi {

using TextPair = std::pair<std::string, std::string>;
using TextPairs = std::vector<TextPair>;

inline constexpr std::size_t kMaxKeyLength = 63;

// Parses a whole data segment; nullopt when a pair lacks its '=', a key is
// empty, too long or holds a character keys may not have, or the last pair
// lacks its NUL (a data segment that the C bit does not continue must end
// with one). Trailing NUL padding is allowed.
std::optional<TextPairs> parse_text(std::span<const uint8_t> data);

// Appends "key=value\0".
void append_text(std::vector<uint8_t>* out, std::string_view key, std::string_view value);

}  // namespace corv::iscsi
