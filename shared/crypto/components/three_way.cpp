/*
 * Runs the 3-Way cipher over three 32-bit words. Encryption performs 11 rounds of adding key and
 * round constant followed by rho, then a final addition and theta. Decryption reuses the same
 * round loop with a key transformed by theta and mu at set-up, with the decryption constants, and
 * with mu applied to the block before and after. Both round-constant tables are built at compile
 * time and shared by every state.
 */
#include "shared/crypto/components/three_way.h"

namespace corv {
namespace {

constexpr int kRounds = 11;
constexpr uint32_t kEncryptStart = 0x0B0B;
constexpr uint32_t kDecryptStart = 0xB1B1;
constexpr uint32_t kFeedback = 0x11011;

struct RoundConstants {
  uint32_t value[kRounds + 1];
};

// Each direction gets twelve constants: each one is the previous shifted left, reduced by 0x11011
// when bit 16 becomes set; from 0x0B0B the second is 0x1616.
constexpr RoundConstants generate_round_constants(uint32_t start) {
  RoundConstants rc{};
  for (int i = 0; i <= kRounds; ++i) {
    rc.value[i] = start;
    start <<= 1;
    if (start & 0x10000) start ^= kFeedback;
  }
  return rc;
}

constexpr RoundConstants kEncryptConstants = generate_round_constants(kEncryptStart);
constexpr RoundConstants kDecryptConstants = generate_round_constants(kDecryptStart);

// mu: reverses the order of all 96 bits (word 0 bit 0 <-> word 2 bit 31).
uint32_t reverse_bits(uint32_t x) {
  x = ((x >> 1) & 0x55555555) | ((x & 0x55555555) << 1);
  x = ((x >> 2) & 0x33333333) | ((x & 0x33333333) << 2);
  x = ((x >> 4) & 0x0F0F0F0F) | ((x & 0x0F0F0F0F) << 4);
  x = ((x >> 8) & 0x00FF00FF) | ((x & 0x00FF00FF) << 8);
  // The first four steps reverse the bits within each 16-bit half, and swapping the halves
  // completes the 32-bit reversal.
  return (x >> 16) | (x << 16);
}

void mu(uint32_t a[3]) {
  // Reversing all 96 bits means reversing each word and also exchanging words 0 and 2.
  const uint32_t a0 = reverse_bits(a[2]);
  const uint32_t a1 = reverse_bits(a[1]);
  const uint32_t a2 = reverse_bits(a[0]);
  a[0] = a0;
  a[1] = a1;
  a[2] = a2;
}

// gamma: the nonlinear step.
void gamma(uint32_t a[3]) {
  const uint32_t b0 = a[0] ^ (a[1] | ~a[2]);
  const uint32_t b1 = a[1] ^ (a[2] | ~a[0]);
  const uint32_t b2 = a[2] ^ (a[0] | ~a[1]);
  a[0] = b0;
  a[1] = b1;
  a[2] = b2;
}

// theta: the linear diffusion step.
void theta(uint32_t a[3]) {
  const uint32_t b0 = a[0] ^ (a[0] >> 16) ^ (a[1] << 16) ^ (a[1] >> 16) ^ (a[2] << 16) ^ (a[1] >> 24) ^
                      (a[2] << 8) ^ (a[2] >> 8) ^ (a[0] << 24) ^ (a[2] >> 16) ^ (a[0] << 16) ^ (a[2] >> 24) ^
                      (a[0] << 8);
  const uint32_t b1 = a[1] ^ (a[1] >> 16) ^ (a[2] << 16) ^ (a[2] >> 16) ^ (a[0] << 16) ^ (a[2] >> 24) ^
                      (a[0] << 8) ^ (a[0] >> 8) ^ (a[1] << 24) ^ (a[0] >> 16) ^ (a[1] << 16) ^ (a[0] >> 24) ^
                      (a[1] << 8);
  const uint32_t b2 = a[2] ^ (a[2] >> 16) ^ (a[0] << 16) ^ (a[0] >> 16) ^ (a[1] << 16) ^ (a[0] >> 24) ^
                      (a[1] << 8) ^ (a[1] >> 8) ^ (a[2] << 24) ^ (a[1] >> 16) ^ (a[2] << 16) ^ (a[1] >> 24) ^
                      (a[2] << 8);
  a[0] = b0;
  a[1] = b1;
  a[2] = b2;
}

void pi_1(uint32_t a[3]) {
  a[0] = (a[0] >> 10) ^ (a[0] << 22);
  a[2] = (a[2] << 1) ^ (a[2] >> 31);
}

void pi_2(uint32_t a[3]) {
  a[0] = (a[0] << 1) ^ (a[0] >> 31);
  a[2] = (a[2] >> 10) ^ (a[2] << 22);
}

void rho(uint32_t a[3]) {
  theta(a);
  pi_1(a);
  gamma(a);
  pi_2(a);
}

void rounds(const uint32_t (&k)[3], const RoundConstants& rc, uint32_t a[3]) {
  for (int i = 0; i < kRounds; ++i) {
    // The round constant enters the high half of word 0 and the low half of word 2; word 1
    // receives only the key.
    a[0] ^= k[0] ^ (rc.value[i] << 16);
    a[1] ^= k[1];
    a[2] ^= k[2] ^ rc.value[i];
    rho(a);
  }
  a[0] ^= k[0] ^ (rc.value[kRounds] << 16);
  a[1] ^= k[1];
  a[2] ^= k[2] ^ rc.value[kRounds];
  theta(a);
}

}  // namespace

void three_way_set_key(ThreeWayState* st, const uint32_t key[3]) {
  for (int i = 0; i < 3; ++i) st->encrypt_key[i] = st->decrypt_key[i] = key[i];
  theta(st->decrypt_key);
  mu(st->decrypt_key);
}

void three_way_encrypt_block(const ThreeWayState& st, uint32_t block[3]) {
  rounds(st.encrypt_key, kEncryptConstants, block);
}

void three_way_decrypt_block(const ThreeWayState& st, uint32_t block[3]) {
  // Wrapping the rounds in mu means decryption works on the bit-reversed block, with decrypt_key
  // and kDecryptConstants in place of the encryption ones.
  mu(block);
  rounds(st.decrypt_key, kDecryptConstants, block);
  mu(block);
}

}  // namespace corv
