#pragma once
// SEAL 3.0 keystream generator. The tables T, S and R come from a SHA-1-style
// compression function keyed by the 160-bit key; its four round constants are
// a parameter (kSealSha1RoundConstants gives the published cipher). One call
// of seal_generate yields the 1024 keystream words of one index n (L = 32768
// bits per index); a longer keystream continues with n + 1, n + 2, ...
#include <cstdint>

namespace corv {

inline constexpr unsigned kSealWordsPerIndex = 1024;

// SHA-1's round constants, for the published table generation.
inline constexpr uint32_t kSealSha1RoundConstants[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

struct SealTables {
  uint32_t t[512];
  uint32_t s[256];
  uint32_t r[16];
};

// `key` is read as five big-endian 32-bit words.
void seal_set_key(SealTables* tables, const uint8_t key[20], const uint32_t round_constants[4]);

// Writes the 1024 keystream words of index n to `out`.
void seal_generate(const SealTables& tables, uint32_t n, uint32_t out[kSealWordsPerIndex]);

}  // namespace corv
