#pragma once
// The cascade's own constants: every value by which its components differ
// from the published ciphers. They are part of the UIF file format (method 2
// payloads are enciphered with them) and are shared by the tray program and
// the driver, so they are fixed forever: changing any value makes every
// existing cascade-encrypted image unreadable.
#include <cstdint>

namespace corv::cascade_constants {

// 3-Way (bit 0x01): the whitening word XORed into word 1 before decryption.
extern const uint32_t kThreeWayWhitening;

// Keystream of three majority-clocked registers (bit 0x02): byte i of the data
// is also XORed with kLfsrPad[i % 64].
extern const uint8_t kLfsrPad[64];

// Blowfish (bit 0x04): the 24-bit value XORed into every round-function
// result, and the 32-bit value XORed into the new half in every round.
extern const uint32_t kBlowfishRoundFunctionXor;
extern const uint32_t kBlowfishRoundXor;

// IDEA (bit 0x10): XORed into each of the 44 subkeys derived by rotation.
extern const uint16_t kIdeaSubkeyXor;

// RC5-32/10 (bit 0x40): XORed into the word each half-round updates.
extern const uint32_t kRc5HalfRoundXor;

// SEAL 3.0 (bit 0x80): the four round constants of the table generation, in
// place of SHA-1's.
extern const uint32_t kSealRoundConstants[4];

}  // namespace corv::cascade_constants
