#pragma once
// UTF-8 well-formedness, for texts that are bytes (image paths) shown where
// only valid UTF-8 may go.
#include <cstddef>
#include <string_view>

namespace corv::text {

// The length of the well-formed UTF-8 sequence starting at `at` (1 for an
// ASCII byte, 2 to 4 otherwise), or 0 when there is none: a stray
// continuation byte, a cut sequence, an overlong form, a surrogate or a value
// above U+10FFFF. REQUIRES: at < text.size().
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

}  // namespace corv::text
