/*
 * Builds SEAL's three lookup tables from a 160-bit key and turns a 32-bit index n into 1024
 * keystream words. seal_set_key fills T, S and R from consecutive outputs of a keyed SHA-1-style
 * compression, starting at indices 0x0000, 0x1000 and 0x2000. seal_generate only reads these
 * tables, so one SealTables can serve any number of indices.
 */
#include "shared/crypto/components/seal.h"

#include "shared/records/endian.h"

namespace corv {
namespace {

inline uint32_t rotate_left(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t rotate_right(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// The table generation function G: SHA-1's compression of the message block
// (i, 0, ..., 0) with the key as chaining value; writes the five output words.
void compress(const uint32_t (&key)[5], uint32_t i, const uint32_t* constants, uint32_t out[5]) {
  // Only w[0] carries the index; w[1..15] stay zero, and w[16..79] follow SHA-1's message
  // expansion.
  uint32_t w[80] = {};
  w[0] = i;
  for (int j = 16; j < 80; ++j) w[j] = rotate_left(w[j - 3] ^ w[j - 8] ^ w[j - 14] ^ w[j - 16], 1);
  uint32_t a = key[0], b = key[1], c = key[2], d = key[3], e = key[4];
  for (int j = 0; j < 80; ++j) {
    uint32_t f;
    if (j < 20) {
      f = (b & c) | (~b & d);
    } else if (j < 40 || j >= 60) {
      f = b ^ c ^ d;
    } else {
      f = (b & c) | (b & d) | (c & d);
    }
    // constants[j / 20] picks one of the four round constants for each group of 20 steps.
    const uint32_t temp = rotate_left(a, 5) + f + e + w[j] + constants[j / 20];
    e = d;
    d = c;
    c = rotate_left(b, 30);
    b = a;
    a = temp;
  }
  out[0] = key[0] + a;
  out[1] = key[1] + b;
  out[2] = key[2] + c;
  out[3] = key[3] + d;
  out[4] = key[4] + e;
}

// Gamma(i) is word i mod 5 of G(floor(i / 5)); fills table[k] = Gamma(first + k).
void fill(const uint32_t (&key)[5], uint32_t first, const uint32_t* constants, uint32_t* table, unsigned count) {
  uint32_t h[5];
  for (unsigned k = 0; k < count; ++k) {
    const uint32_t i = first + k;
    // One compression yields five table words, so it reruns only at the first entry and whenever i
    // reaches a multiple of 5; for first = 0x1000, k = 0 computes G(819) and starts at its word
    // 4096 % 5 = 1.
    if (k == 0 || i % 5 == 0) compress(key, i / 5, constants, h);
    table[k] = h[i % 5];
  }
}

}  // namespace

void seal_set_key(SealTables* tables, const uint8_t key[20], const uint32_t round_constants[4]) {
  uint32_t words[5];
  for (int i = 0; i < 5; ++i) words[i] = load_be32(key + 4 * i);
  fill(words, 0x0000, round_constants, tables->t, 512);
  fill(words, 0x1000, round_constants, tables->s, 256);
  fill(words, 0x2000, round_constants, tables->r, 16);
}

void seal_generate(const SealTables& tables, uint32_t n, uint32_t out[kSealWordsPerIndex]) {
  const uint32_t* t = tables.t;
  const uint32_t* s = tables.s;
  uint32_t* next = out;
  // Four passes of 256 words fill the 1024-word output; each pass seeds a, b, c and d from n
  // rotated by 0, 8, 16 and 24 bits and from its own four words of R.
  for (int l = 0; l < 4; ++l) {
    uint32_t a = n ^ tables.r[4 * l];
    uint32_t b = rotate_right(n, 8) ^ tables.r[4 * l + 1];
    uint32_t c = rotate_right(n, 16) ^ tables.r[4 * l + 2];
    uint32_t d = rotate_right(n, 24) ^ tables.r[4 * l + 3];
    uint32_t p;
    uint32_t q;
    for (int j = 0; j < 2; ++j) {
      // Masking with 0x7FC keeps bits 2-10, a multiple of 4 below 2048, so p / 4 always indexes
      // one of T's 512 words.
      p = a & 0x7FC; b += t[p / 4]; a = rotate_right(a, 9);
      p = b & 0x7FC; c += t[p / 4]; b = rotate_right(b, 9);
      p = c & 0x7FC; d += t[p / 4]; c = rotate_right(c, 9);
      p = d & 0x7FC; a += t[p / 4]; d = rotate_right(d, 9);
    }
    // These register values, saved after the first two mixing rounds, are folded back into the
    // registers after every group of four output words.
    const uint32_t n1 = d, n2 = b, n3 = a, n4 = c;
    p = a & 0x7FC; b += t[p / 4]; a = rotate_right(a, 9);
    p = b & 0x7FC; c += t[p / 4]; b = rotate_right(b, 9);
    p = c & 0x7FC; d += t[p / 4]; c = rotate_right(c, 9);
    p = d & 0x7FC; a += t[p / 4]; d = rotate_right(d, 9);

    // 64 iterations of four output words each: 256 words per value of l.
    for (int i = 0; i < 64; ++i) {
      p = a & 0x7FC; b += t[p / 4]; a = rotate_right(a, 9); b ^= a;
      q = b & 0x7FC; c ^= t[q / 4]; b = rotate_right(b, 9); c += b;
      p = (p + c) & 0x7FC; d += t[p / 4]; c = rotate_right(c, 9); d ^= c;
      q = (q + d) & 0x7FC; a ^= t[q / 4]; d = rotate_right(d, 9); a += d;
      p = (p + a) & 0x7FC; b ^= t[p / 4]; a = rotate_right(a, 9);
      q = (q + b) & 0x7FC; c += t[q / 4]; b = rotate_right(b, 9);
      p = (p + c) & 0x7FC; d ^= t[p / 4]; c = rotate_right(c, 9);
      q = (q + d) & 0x7FC; a += t[q / 4]; d = rotate_right(d, 9);
      *next++ = b + s[4 * i];
      *next++ = c ^ s[4 * i + 1];
      *next++ = d + s[4 * i + 2];
      *next++ = a ^ s[4 * i + 3];
      // SEAL 3.0 folds the saved words into all four registers.
      if (i & 1) {
        a += n3;
        b += n4;
        c ^= n3;
        d ^= n4;
      } else {
        a += n1;
        b += n2;
        c ^= n1;
        d ^= n2;
      }
    }
  }
}

}  // namespace corv
