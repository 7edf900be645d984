#pragma once
// 3-Way: 96-bit blocks as three 32-bit words, 11 rounds plus an output round,
// round constants generated from 0x0B0B (encryption) and 0xB1B1 (decryption)
// with the feedback value 0x11011. This is the published cipher; the
// cascade's extra whitening is a separate layer (three_way_whitening.h).
#include <cstdint>

namespace corv {

struct ThreeWayState {
  uint32_t encrypt_key[3];
  uint32_t decrypt_key[3];  // theta then mu applied to the key
};

void three_way_set_key(ThreeWayState* state, const uint32_t key[3]);
void three_way_encrypt_block(const ThreeWayState& state, uint32_t block[3]);
void three_way_decrypt_block(const ThreeWayState& state, uint32_t block[3]);

}  // namespace corv
