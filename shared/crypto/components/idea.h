#pragma once
// IDEA (8 rounds plus the output transformation). The 44 subkeys that the key
// schedule derives by rotating the 128-bit key (all but the first eight) can be
// XORed with a 16-bit constant; with 0 it is the published cipher.
#include <cstdint>

namespace corv {

struct IdeaState {
  uint16_t encrypt[52];
  uint16_t decrypt[52];
};

// `key` is read as eight big-endian 16-bit words.
void idea_set_key(IdeaState* state, const uint8_t key[16], uint16_t derived_subkey_xor);

// One block as four 16-bit words, first word first.
void idea_encrypt_block(const IdeaState& state, uint16_t block[4]);
void idea_decrypt_block(const IdeaState& state, uint16_t block[4]);

}  // namespace corv
