/*
 * Implements the GOST 28147-89 Feistel network with the round key order passed in as a table of
 * key-word indices. This lets one routine run both the published 32-round schedules and the
 * cascade's 28-round ones. The key step merges each pair of 4-bit S-boxes into a byte table, so a
 * round makes four lookups instead of eight.
 */
#include "shared/crypto/components/gost.h"

namespace corv {

const uint8_t kGostPublishedEncryptOrder[32] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,
                                                0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
const uint8_t kGostPublishedDecryptOrder[32] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0,
                                                7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0};
const uint8_t kGostCascadeEncryptOrder[28] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5,
                                              0, 1, 2, 3, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
const uint8_t kGostCascadeDecryptOrder[28] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 3, 2, 1, 0,
                                              5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0};

namespace {

inline uint32_t round_function(const GostState& st, uint32_t x) {
  // Byte k of x indexes pair_boxes[k], substituting nibbles 2k and 2k+1 in one lookup.
  const uint32_t substituted = uint32_t(st.pair_boxes[0][x & 0xFF]) | (uint32_t(st.pair_boxes[1][(x >> 8) & 0xFF]) << 8) |
                               (uint32_t(st.pair_boxes[2][(x >> 16) & 0xFF]) << 16) |
                               (uint32_t(st.pair_boxes[3][x >> 24]) << 24);
  // Rotates the substituted word left by 11 bits.
  return (substituted << 11) | (substituted >> 21);
}

}  // namespace

void gost_set_key(GostState* st, const uint32_t key[8], const uint8_t boxes[8][16]) {
  for (int i = 0; i < 8; ++i) st->key[i] = key[i];
  for (int pair = 0; pair < 4; ++pair) {
    for (int v = 0; v < 256; ++v) {
      // Example: v = 0x3A sends the low nibble 0xA through box 2*pair and the high nibble 3
      // through box 2*pair+1, whose result fills the high nibble.
      st->pair_boxes[pair][v] = uint8_t(boxes[2 * pair][v & 0xF] | (boxes[2 * pair + 1][v >> 4] << 4));
    }
  }
}

// order must hold at least `rounds` entries, each from 0 to 7, since each indexes key.
void gost_process_block(const GostState& st, const uint8_t* order, size_t rounds, uint32_t* n1, uint32_t* n2) {
  uint32_t a = *n1;
  uint32_t b = *n2;
  for (size_t i = 0; i < rounds; ++i) {
    // The key word is added mod 2^32 before F, and the result is XORed into the other half.
    const uint32_t next = b ^ round_function(st, a + st.key[order[i]]);
    b = a;
    a = next;
  }
  // Leave out the last exchange.
  *n1 = b;
  *n2 = a;
}

}  // namespace corv
