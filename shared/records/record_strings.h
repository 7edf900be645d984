#pragma once
// NUL-terminated single-byte strings inside a received record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace corv {

// The string that starts at `offset` of a buffer of `size` bytes, or nullopt
// when the offset or the string's NUL lies outside it.
inline std::optional<std::string_view> string_inside(const uint8_t* data, std::size_t size, std::size_t offset) {
  if (offset >= size) return std::nullopt;
  const void* nul = std::memchr(data + offset, 0, size - offset);
  if (nul == nullptr) return std::nullopt;
  const std::size_t len = static_cast<const uint8_t*>(nul) - (data + offset);
  return std::string_view(reinterpret_cast<const char*>(data + offset), len);
}

}  // namespace corv
