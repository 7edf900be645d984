#pragma once
// Blowfish (16 rounds, initial tables from the digits of pi) with the
// cascade's optional changes. With BlowfishVariant{} (both constants zero,
// unsigned key bytes) it is the published cipher.
#include <cstddef>
#include <cstdint>

namespace corv {

struct BlowfishVariant {
  uint32_t round_function_xor = 0;  // XORed into every F result (the cascade uses a 24-bit value)
  uint32_t round_xor = 0;           // XORed into the new half in every round
  // When set, key bytes are packed into the key words as signed values: a byte
  // of 0x80 or more sets every higher bit of the word being built.
  bool signed_key_bytes = false;
};

struct BlowfishState {
  uint32_t p[18];
  uint32_t s[4][256];
  uint32_t round_function_xor;
  uint32_t round_xor;
};

// REQUIRES: 1 <= key_size <= 56. The key schedule encrypts with the variant's
// own round, as the published key schedule uses the cipher itself.
void blowfish_set_key(BlowfishState* state, const uint8_t* key, size_t key_size, const BlowfishVariant& variant);

// One 64-bit block as its two 32-bit halves (left = first half of the block).
void blowfish_encrypt_block(const BlowfishState& state, uint32_t* left, uint32_t* right);
void blowfish_decrypt_block(const BlowfishState& state, uint32_t* left, uint32_t* right);

}  // namespace corv
