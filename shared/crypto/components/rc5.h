#pragma once
// RC5-32 (32-bit words) with a round count chosen at key set-up and a 32-bit
// constant XORed into the word each half-round updates; with the constant 0
// it is the published cipher. The key table is held inline, sized for the
// largest supported round count.
#include <cstddef>
#include <cstdint>

namespace corv {

inline constexpr unsigned kRc5MaxRounds = 32;

struct Rc5State {
  uint32_t table[2 * kRc5MaxRounds + 2];  // S[0 .. 2 * rounds + 1]
  unsigned rounds;
  uint32_t half_round_xor;
};

// REQUIRES: 1 <= rounds <= kRc5MaxRounds, key_size <= 255. Expands the key with
// the standard constants P32 and Q32.
void rc5_set_key(Rc5State* state, const uint8_t* key, size_t key_size, unsigned rounds, uint32_t half_round_xor);

// One block as the two words A (first) and B.
void rc5_encrypt_block(const Rc5State& state, uint32_t* a, uint32_t* b);
void rc5_decrypt_block(const Rc5State& state, uint32_t* a, uint32_t* b);

}  // namespace corv
