/*
 * Expands a byte key into the RC5 table S and runs the rounds over two 32-bit words, XORing a
 * constant after every half-round. rc5_set_key must run first, since it stores the round count and
 * constant that both block functions read along with the table.
 */
#include "shared/crypto/components/rc5.h"

#include <algorithm>

namespace corv {
namespace {

constexpr uint32_t kP32 = 0xB7E15163;
constexpr uint32_t kQ32 = 0x9E3779B9;

inline uint32_t rotate_left(uint32_t x, uint32_t n) {
  // The amount is reduced mod 32, and the zero case avoids a shift by 32, which C++ leaves
  // undefined.
  n &= 31;
  return n == 0 ? x : (x << n) | (x >> (32 - n));
}
inline uint32_t rotate_right(uint32_t x, uint32_t n) {
  n &= 31;
  return n == 0 ? x : (x >> n) | (x << (32 - n));
}

}  // namespace

void rc5_set_key(Rc5State* st, const uint8_t* key, size_t key_size, unsigned rounds, uint32_t half_round_xor) {
  st->rounds = rounds;
  st->half_round_xor = half_round_xor;
  const size_t t = 2 * size_t{rounds} + 2;

  // Key bytes into little-endian words L[0 .. c-1], at least one word.
  uint32_t l[64] = {};
  const size_t c = std::max<size_t>(1, (key_size + 3) / 4);
  // Walking the bytes from last to first builds each word little-endian: key bytes 01 02 03 04
  // give L[0] = 0x04030201.
  for (size_t i = key_size; i-- > 0;) l[i / 4] = (l[i / 4] << 8) | key[i];

  st->table[0] = kP32;
  for (size_t i = 1; i < t; ++i) st->table[i] = st->table[i - 1] + kQ32;

  uint32_t a = 0;
  uint32_t b = 0;
  size_t i = 0;
  size_t j = 0;
  // Three passes over the longer of S and L mix the two; for 12 rounds t = 26, so a 16-byte key (c
  // = 4) takes 78 steps.
  for (size_t k = 0; k < 3 * std::max(t, c); ++k) {
    a = st->table[i] = rotate_left(st->table[i] + a + b, 3);
    b = l[j] = rotate_left(l[j] + a + b, a + b);
    i = (i + 1) % t;
    j = (j + 1) % c;
  }
}

void rc5_encrypt_block(const Rc5State& st, uint32_t* a_io, uint32_t* b_io) {
  const uint32_t* s = st.table;
  uint32_t a = *a_io + s[0];
  uint32_t b = *b_io + s[1];
  for (unsigned i = 1; i <= st.rounds; ++i) {
    a = (rotate_left(a ^ b, b) + s[2 * i]) ^ st.half_round_xor;
    b = (rotate_left(b ^ a, a) + s[2 * i + 1]) ^ st.half_round_xor;
  }
  *a_io = a;
  *b_io = b;
}

void rc5_decrypt_block(const Rc5State& st, uint32_t* a_io, uint32_t* b_io) {
  const uint32_t* s = st.table;
  uint32_t a = *a_io;
  uint32_t b = *b_io;
  for (unsigned i = st.rounds; i >= 1; --i) {
    b = rotate_right((b ^ st.half_round_xor) - s[2 * i + 1], a) ^ a;
    a = rotate_right((a ^ st.half_round_xor) - s[2 * i], b) ^ b;
  }
  *a_io = a - s[0];
  *b_io = b - s[1];
}

}  // namespace corv
