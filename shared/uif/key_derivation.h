#pragma once
// Pass phrase to DES key, for user passwords and built-in pass phrases alike:
// the phrase is copied into a 32-byte buffer (zero-padded when shorter, cut to
// 32 bytes when longer), the buffer is read as four little-endian u64 words,
// the first word is replaced by the sum of all four modulo 2^64, and the first
// 8 bytes of the buffer (that sum, little-endian) are the DES key.
#include <cstdint>
#include <string_view>

#include "shared/crypto/des.h"

namespace corv {

inline constexpr std::size_t kPassPhraseBufferSize = 32;
inline constexpr std::size_t kDesKeySize = 8;

void pass_phrase_to_des_key(std::string_view phrase, uint8_t key[kDesKeySize]);

// Both DES schedules for a phrase.
DesSchedules des_schedules_for_phrase(std::string_view phrase);

}  // namespace corv
