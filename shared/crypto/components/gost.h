#pragma once
// GOST 28147-89 block cipher (simple substitution mode). The S-boxes, the
// number of rounds and the order in which the eight key words are used are
// parameters, so both the published 32-round form and the cascade's 28-round
// form run through the same code.
#include <cstddef>
#include <cstdint>

namespace corv {

struct GostState {
  uint32_t key[8];
  // The eight 4-bit S-boxes merged pairwise into byte tables: pair_boxes[i]
  // substitutes byte i of the round input (box 2i on its low nibble, box 2i + 1
  // on its high nibble).
  uint8_t pair_boxes[4][256];
};

// `boxes[k]` substitutes nibble k of the 32-bit round input (k = 0: bits 0-3).
void gost_set_key(GostState* state, const uint32_t key[8], const uint8_t boxes[8][16]);

// One block as its two halves n1 (the first half, which enters the first round
// function) and n2. A round is n2 ^= f(n1 + key[order[i]]), then the halves are
// exchanged; the exchange after the last round is left out, so decrypting with
// the reversed order undoes encryption.
void gost_process_block(const GostState& state, const uint8_t* order, size_t rounds, uint32_t* n1, uint32_t* n2);

// Key word orders: the published 32-round encryption order, and the cascade's
// 28-round orders (decryption is the encryption order reversed).
extern const uint8_t kGostPublishedEncryptOrder[32];
extern const uint8_t kGostPublishedDecryptOrder[32];
extern const uint8_t kGostCascadeEncryptOrder[28];
extern const uint8_t kGostCascadeDecryptOrder[28];

}  // namespace corv
