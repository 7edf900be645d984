#pragma once
// LOKI91: 16 rounds, the standard S-box generator table, permutation and key
// schedule. Blocks and keys are handled as two 32-bit words; how bytes become
// words is the caller's choice.
#include <cstdint>

namespace corv {

struct Loki91State {
  uint32_t subkeys[16];
};

// key_left / key_right: the first and second 32-bit halves of the 64-bit key.
void loki91_set_key(Loki91State* state, uint32_t key_left, uint32_t key_right);

// One block as its first (left) and second (right) 32-bit halves.
void loki91_encrypt_block(const Loki91State& state, uint32_t* left, uint32_t* right);
void loki91_decrypt_block(const Loki91State& state, uint32_t* left, uint32_t* right);

}  // namespace corv
