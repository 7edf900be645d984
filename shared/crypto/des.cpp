// DES with table-driven rounds: the initial and final permutations are done a
// byte at a time through precomputed tables, and each S-box is merged with the
// permutation P into one 64-entry table (the "SP" boxes), so a round is eight
// lookups. Every table is built at compile time from the standard's own tables
// in des_tables.h.
//
// Round key layout inside DesSchedules: round r uses words 2r and 2r + 1; each
// holds four of the eight 6-bit round-key pieces, one per byte, most
// significant byte first (pieces 1-4 in word 2r, 5-8 in word 2r + 1).
#include "shared/crypto/des.h"

#include <array>

#include "shared/crypto/des_tables.h"
#include "shared/records/endian.h"

namespace corv {
namespace {

using ByteTables = std::array<std::array<uint64_t, 256>, 8>;

// Tables for a 64-bit bit permutation (positions 1..64 from the most significant
// bit): entry [b][v] is the output of an input whose byte b (0 = most
// significant) is v and whose other bytes are zero.
constexpr ByteTables build_permutation_tables(const uint8_t (&perm)[64]) {
  uint8_t output_of_input[65] = {};
  for (int out = 1; out <= 64; ++out) output_of_input[perm[out - 1]] = uint8_t(out);
  ByteTables tables{};
  for (int b = 0; b < 8; ++b) {
    for (int v = 0; v < 256; ++v) {
      uint64_t word = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (v & (0x80 >> bit)) word |= uint64_t{1} << (64 - output_of_input[8 * b + bit + 1]);
      }
      tables[b][v] = word;
    }
  }
  return tables;
}

// SP box k: the 6-bit S-box input (as the expansion delivers it, first bit most
// significant) mapped to S-box k's output nibble after permutation P.
constexpr std::array<std::array<uint32_t, 64>, 8> build_sp_tables() {
  std::array<std::array<uint32_t, 64>, 8> tables{};
  for (int k = 0; k < 8; ++k) {
    for (int v = 0; v < 64; ++v) {
      const int row = ((v >> 4) & 2) | (v & 1);
      const int column = (v >> 1) & 0xF;
      const uint32_t nibble = des_tables::kSBoxes[k][row * 16 + column];
      const uint32_t placed = nibble << (28 - 4 * k);
      uint32_t permuted = 0;
      for (int out = 1; out <= 32; ++out) {
        if (placed & (uint32_t{1} << (32 - des_tables::kRoundPermutation[out - 1]))) {
          permuted |= uint32_t{1} << (32 - out);
        }
      }
      tables[k][v] = permuted;
    }
  }
  return tables;
}

constexpr ByteTables kInitialTables = build_permutation_tables(des_tables::kInitialPermutation);
constexpr ByteTables kFinalTables = build_permutation_tables(des_tables::kFinalPermutation);
constexpr auto kSpTables = build_sp_tables();

uint64_t permute(const ByteTables& tables, uint64_t block) {
  uint64_t out = 0;
  for (int b = 0; b < 8; ++b) out |= tables[b][(block >> (56 - 8 * b)) & 0xFF];
  return out;
}

inline uint32_t round_function(uint32_t right, uint32_t key_high, uint32_t key_low) {
  // Expansion E: piece k (0-based) is bits 4k .. 4k + 5 of `right` rotated right
  // by one, so that bit 32 precedes bit 1 as the standard's table has it.
  const uint32_t y = (right >> 1) | (right << 31);
  const uint32_t last = ((y << 2) | (y >> 30)) & 0x3F;
  return kSpTables[0][((y >> 26) & 0x3F) ^ (key_high >> 24)] |
         kSpTables[1][((y >> 22) & 0x3F) ^ ((key_high >> 16) & 0x3F)] |
         kSpTables[2][((y >> 18) & 0x3F) ^ ((key_high >> 8) & 0x3F)] |
         kSpTables[3][((y >> 14) & 0x3F) ^ (key_high & 0x3F)] |
         kSpTables[4][((y >> 10) & 0x3F) ^ (key_low >> 24)] |
         kSpTables[5][((y >> 6) & 0x3F) ^ ((key_low >> 16) & 0x3F)] |
         kSpTables[6][((y >> 2) & 0x3F) ^ ((key_low >> 8) & 0x3F)] |
         kSpTables[7][last ^ (key_low & 0x3F)];
}

void process_groups(const uint32_t (&round_keys)[32], uint8_t* buffer, size_t groups) {
  for (size_t g = 0; g < groups; ++g) {
    uint8_t* group = buffer + 8 * g;
    const uint64_t permuted = permute(kInitialTables, load_be64(group));
    uint32_t left = uint32_t(permuted >> 32);
    uint32_t right = uint32_t(permuted);
    for (int r = 0; r < 16; ++r) {
      const uint32_t next = left ^ round_function(right, round_keys[2 * r], round_keys[2 * r + 1]);
      left = right;
      right = next;
    }
    // The halves are not exchanged after the last round.
    store_be64(group, permute(kFinalTables, (uint64_t{right} << 32) | left));
  }
}

}  // namespace

void des_set_key(DesSchedules* schedules, const uint8_t key[8]) {
  const uint64_t key_bits = load_be64(key);
  uint64_t cd = 0;  // 56 bits: C in bits 55..28, D in bits 27..0
  for (int i = 0; i < 56; ++i) {
    if (key_bits & (uint64_t{1} << (64 - des_tables::kPermutedChoice1[i]))) cd |= uint64_t{1} << (55 - i);
  }
  uint32_t c = uint32_t(cd >> 28) & 0x0FFFFFFF;
  uint32_t d = uint32_t(cd) & 0x0FFFFFFF;
  for (int r = 0; r < 16; ++r) {
    const int shift = des_tables::kKeyRotations[r];
    c = ((c << shift) | (c >> (28 - shift))) & 0x0FFFFFFF;
    d = ((d << shift) | (d >> (28 - shift))) & 0x0FFFFFFF;
    const uint64_t joined = (uint64_t{c} << 28) | d;
    uint8_t pieces[8] = {};
    for (int i = 0; i < 48; ++i) {
      if (joined & (uint64_t{1} << (56 - des_tables::kPermutedChoice2[i]))) {
        pieces[i / 6] |= uint8_t(1u << (5 - i % 6));
      }
    }
    schedules->encrypt[2 * r] = load_be32(pieces);
    schedules->encrypt[2 * r + 1] = load_be32(pieces + 4);
  }
  for (int r = 0; r < 16; ++r) {
    schedules->decrypt[2 * r] = schedules->encrypt[2 * (15 - r)];
    schedules->decrypt[2 * r + 1] = schedules->encrypt[2 * (15 - r) + 1];
  }
}

void des_encrypt_groups(const DesSchedules& schedules, uint8_t* buffer, size_t groups) {
  process_groups(schedules.encrypt, buffer, groups);
}

void des_decrypt_groups(const DesSchedules& schedules, uint8_t* buffer, size_t groups) {
  process_groups(schedules.decrypt, buffer, groups);
}

}  // namespace corv
