// The S-box maps a 12-bit input to a byte: the outer two bits on each side pick
// one of 16 generator polynomials, the middle eight bits (offset by the row)
// are raised to the 31st power in GF(2^8) modulo that polynomial. The whole
// 4096-entry table and byte tables for the permutation P are built at compile
// time.
#include "shared/crypto/components/loki91.h"

#include <array>

namespace corv {
namespace {

// Irreducible polynomials of degree 8, one per S-box row (exponent 31 for all).
constexpr uint16_t kGenerators[16] = {375, 379, 391, 395, 397, 415, 419, 425,
                                      433, 445, 451, 463, 471, 477, 487, 499};
constexpr unsigned kExponent = 31;

// Output bit 31 - i of P takes input bit kPermutation[i].
constexpr uint8_t kPermutation[32] = {31, 23, 15, 7, 30, 22, 14, 6, 29, 21, 13, 5, 28, 20, 12, 4,
                                      27, 19, 11, 3, 26, 18, 10, 2, 25, 17, 9,  1, 24, 16, 8,  0};

constexpr unsigned gf_multiply(unsigned a, unsigned b, unsigned generator) {
  unsigned product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    a <<= 1;
    if (a >= 256) a ^= generator;
    b >>= 1;
  }
  return product;
}

constexpr unsigned gf_power(unsigned base, unsigned exponent, unsigned generator) {
  if (base == 0) return 0;
  unsigned result = 1;
  while (exponent != 0) {
    if (exponent & 1) result = gf_multiply(result, base, generator);
    exponent >>= 1;
    base = gf_multiply(base, base, generator);
  }
  return result;
}

constexpr std::array<uint8_t, 4096> build_sbox() {
  std::array<uint8_t, 4096> box{};
  for (unsigned i = 0; i < 4096; ++i) {
    const unsigned row = ((i >> 8) & 0xC) | (i & 0x3);
    const unsigned column = (i >> 2) & 0xFF;
    const unsigned base = (column + ((row * 17) ^ 0xFF)) & 0xFF;
    box[i] = uint8_t(gf_power(base, kExponent, kGenerators[row]));
  }
  return box;
}

constexpr std::array<std::array<uint32_t, 256>, 4> build_permutation_tables() {
  std::array<std::array<uint32_t, 256>, 4> tables{};
  for (int out = 0; out < 32; ++out) {
    const int in = kPermutation[out];
    for (unsigned v = 0; v < 256; ++v) {
      if (v & (1u << (in % 8))) tables[in / 8][v] |= uint32_t{1} << (31 - out);
    }
  }
  return tables;
}

constexpr auto kSBox = build_sbox();
constexpr auto kPermutationTables = build_permutation_tables();

inline uint32_t round_function(uint32_t r, uint32_t k) {
  const uint32_t a = r ^ k;
  // Expansion: four overlapping 12-bit pieces starting at bits 0, 8, 16 and 24
  // (the last wraps round to bits 0-3).
  const uint32_t b0 = kSBox[a & 0xFFF];
  const uint32_t b1 = kSBox[(a >> 8) & 0xFFF];
  const uint32_t b2 = kSBox[(a >> 16) & 0xFFF];
  const uint32_t b3 = kSBox[((a >> 24) | (a << 8)) & 0xFFF];
  return kPermutationTables[0][b0] | kPermutationTables[1][b1] | kPermutationTables[2][b2] |
         kPermutationTables[3][b3];
}

inline uint32_t rotate_left(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

void loki91_set_key(Loki91State* st, uint32_t key_left, uint32_t key_right) {
  for (int i = 0; i < 16; i += 4) {
    st->subkeys[i] = key_left;
    key_left = rotate_left(key_left, 12);
    st->subkeys[i + 1] = key_left;
    key_left = rotate_left(key_left, 13);
    st->subkeys[i + 2] = key_right;
    key_right = rotate_left(key_right, 12);
    st->subkeys[i + 3] = key_right;
    key_right = rotate_left(key_right, 13);
  }
}

void loki91_encrypt_block(const Loki91State& st, uint32_t* left, uint32_t* right) {
  uint32_t l = *left;
  uint32_t r = *right;
  for (int i = 0; i < 16; i += 2) {
    l ^= round_function(r, st.subkeys[i]);
    r ^= round_function(l, st.subkeys[i + 1]);
  }
  *left = r;
  *right = l;
}

void loki91_decrypt_block(const Loki91State& st, uint32_t* left, uint32_t* right) {
  uint32_t l = *left;
  uint32_t r = *right;
  for (int i = 16; i > 0; i -= 2) {
    l ^= round_function(r, st.subkeys[i - 1]);
    r ^= round_function(l, st.subkeys[i - 2]);
  }
  *left = r;
  *right = l;
}

}  // namespace corv
