#include "shared/crypto/components/idea.h"

#include "shared/records/endian.h"

namespace corv {
namespace {

// Multiplication modulo 2^16 + 1, where the word 0 stands for 2^16.
inline uint16_t multiply(uint16_t a, uint16_t b) {
  const uint32_t x = a == 0 ? 0x10000u : a;
  const uint32_t y = b == 0 ? 0x10000u : b;
  const uint32_t product = uint32_t((uint64_t{x} * y) % 0x10001u);
  return uint16_t(product);  // 2^16 becomes 0 again
}

// Multiplicative inverse modulo 2^16 + 1 (a prime), by Fermat: a^(p-2).
uint16_t multiplicative_inverse(uint16_t a) {
  uint64_t base = a == 0 ? 0x10000u : a;
  uint64_t result = 1;
  for (uint32_t e = 0x10001u - 2; e != 0; e >>= 1) {
    if (e & 1) result = result * base % 0x10001u;
    base = base * base % 0x10001u;
  }
  return uint16_t(result);
}

inline uint16_t additive_inverse(uint16_t a) { return uint16_t(0u - a); }

void process(const uint16_t (&k)[52], uint16_t block[4]) {
  uint16_t x1 = block[0], x2 = block[1], x3 = block[2], x4 = block[3];
  for (int r = 0; r < 8; ++r) {
    const uint16_t* rk = k + 6 * r;
    x1 = multiply(x1, rk[0]);
    x2 = uint16_t(x2 + rk[1]);
    x3 = uint16_t(x3 + rk[2]);
    x4 = multiply(x4, rk[3]);
    const uint16_t t0 = multiply(uint16_t(x1 ^ x3), rk[4]);
    const uint16_t t1 = multiply(uint16_t(t0 + (x2 ^ x4)), rk[5]);
    const uint16_t t2 = uint16_t(t0 + t1);
    x1 ^= t1;
    x4 ^= t2;
    const uint16_t middle = uint16_t(x2 ^ t2);
    x2 = uint16_t(x3 ^ t1);
    x3 = middle;
  }
  // Output transformation; it undoes the exchange of the two middle words.
  block[0] = multiply(x1, k[48]);
  block[1] = uint16_t(x3 + k[49]);
  block[2] = uint16_t(x2 + k[50]);
  block[3] = multiply(x4, k[51]);
}

}  // namespace

void idea_set_key(IdeaState* st, const uint8_t key[16], uint16_t derived_subkey_xor) {
  // Subkeys are the 128-bit key register read 16 bits at a time; after every
  // eight the register is rotated left by 25 bits.
  uint64_t high = load_be64(key);
  uint64_t low = load_be64(key + 8);
  uint16_t* ek = st->encrypt;
  for (int i = 0; i < 52; ++i) {
    const int word = i % 8;
    if (i != 0 && word == 0) {
      const uint64_t new_high = (high << 25) | (low >> 39);
      const uint64_t new_low = (low << 25) | (high >> 39);
      high = new_high;
      low = new_low;
    }
    const uint64_t half = word < 4 ? high : low;
    ek[i] = uint16_t(half >> (48 - 16 * (word % 4)));
    if (i >= 8) ek[i] ^= derived_subkey_xor;
  }

  // Decryption subkeys: inverses in reverse round order; the additive pair is
  // exchanged in every round but the first and last.
  uint16_t* dk = st->decrypt;
  for (int r = 0; r <= 8; ++r) {
    const uint16_t* from = ek + 6 * (8 - r);
    uint16_t* to = dk + 6 * r;
    const bool outer = r == 0 || r == 8;
    to[0] = multiplicative_inverse(from[0]);
    to[1] = additive_inverse(from[outer ? 1 : 2]);
    to[2] = additive_inverse(from[outer ? 2 : 1]);
    to[3] = multiplicative_inverse(from[3]);
    if (r < 8) {
      // Round r's multiply-add keys are those of encryption round 7 - r.
      to[4] = ek[6 * (7 - r) + 4];
      to[5] = ek[6 * (7 - r) + 5];
    }
  }
}

void idea_encrypt_block(const IdeaState& st, uint16_t block[4]) { process(st.encrypt, block); }
void idea_decrypt_block(const IdeaState& st, uint16_t block[4]) { process(st.decrypt, block); }

}  // namespace corv
