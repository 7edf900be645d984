#pragma once
// The built-in key material of the UIF format: 16 pass phrases (key index 1 to
// 16 with methods 0 and 1) and 16 cascade keys (key selector mod 16 with
// method 2). They are part of the file format: the tray program that writes a
// file and the driver that mounts it must hold the same values, so they live
// in this one place and never change.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corv {

inline constexpr unsigned kBuiltinPassPhraseCount = 16;
inline constexpr unsigned kBuiltinCascadeKeyCount = 16;
inline constexpr std::size_t kCascadeKeySize = 32;

// REQUIRES: 1 <= key_index <= 16.
std::string_view builtin_pass_phrase(unsigned key_index);

// The 32-byte cascade key for a key selector (taken mod 16).
const uint8_t* builtin_cascade_key(unsigned key_selector);

}  // namespace corv
