#pragma once
// Opens a UIF file held in memory the way both readers do and walks
// everything a reader may touch: the trailer and version rules, the keys (the
// built-in ones, or the password check with `password` for a protected
// file), the block table, the decoding of its blocks, reads of the logical
// stream, the track table and the layout descriptor.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corv::fuzz {

void walk_uif(const uint8_t* data, std::size_t size, std::optional<std::string_view> password);

}  // namespace corv::fuzz
