#pragma once
// Keystream of three majority-clocked linear feedback shift registers of 19,
// 22 and 23 bits (the A5/1 structure, with this system's clocking bits, taps
// and output).
//
// Key loading: the 8 key bytes read as one little-endian 64-bit number K fill
// the registers directly, R1 = K bits 0-18, R2 = bits 19-40, R3 = bits 41-63;
// there is no warm-up.
// Per output bit: the majority of R1 bit 9, R2 bit 11 and R3 bit 11 is taken;
// each register whose clocking bit equals it steps (shift left by one, the XOR
// of its taps into bit 0; taps R1 18/17/16/13, R2 21/20/16/12, R3 22/21/18/17);
// the output bit is the XOR of bit 0 of the three registers after the step.
// A keystream byte is eight output bits, the first one most significant.
#include <cstddef>
#include <cstdint>

namespace corv {

struct MajorityLfsr {
  uint32_t r1;
  uint32_t r2;
  uint32_t r3;
};

MajorityLfsr majority_lfsr_load(const uint8_t key[8]);

// The next keystream byte; advances the registers by eight output bits.
uint8_t majority_lfsr_next_byte(MajorityLfsr* registers);

// XORs data[i] with keystream byte i and with pad[i % 64], the keystream
// starting from `key`. The operation is its own inverse.
void majority_lfsr_apply(const uint8_t key[8], const uint8_t pad[64], uint8_t* data, size_t size);

}  // namespace corv
