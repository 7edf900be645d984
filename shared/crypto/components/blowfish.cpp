/*
 * Implements Blowfish with two extra XOR constants held in the state: round_function folds one
 * into every F result, and both block routines fold the other into the half each round updates.
 * set_key loads the pi tables and XORs the cycled key bytes into P. It then replaces P and every
 * S-box entry by repeatedly encrypting a running block with the partly built state, so the key
 * schedule uses the variant round.
 */
#include "shared/crypto/components/blowfish.h"

#include <cstring>

#include "shared/crypto/components/blowfish_pi_tables.h"

namespace corv {
namespace {

inline uint32_t round_function(const BlowfishState& st, uint32_t x) {
  // F = ((S0[a] + S1[b]) ^ S2[c]) + S3[d], where a is the top byte of x, with additions mod 2^32.
  const uint32_t f = ((st.s[0][x >> 24] + st.s[1][(x >> 16) & 0xFF]) ^ st.s[2][(x >> 8) & 0xFF]) + st.s[3][x & 0xFF];
  return f ^ st.round_function_xor;
}

}  // namespace

void blowfish_encrypt_block(const BlowfishState& st, uint32_t* left, uint32_t* right) {
  uint32_t l = *left;
  uint32_t r = *right;
  for (int i = 0; i < 16; ++i) {
    l ^= st.p[i];
    r ^= round_function(st, l) ^ st.round_xor;
    const uint32_t t = l;
    l = r;
    r = t;
  }
  // Undo the last exchange, then the output whitening.
  const uint32_t t = l;
  l = r ^ st.p[17];
  r = t ^ st.p[16];
  *left = l;
  *right = r;
}

void blowfish_decrypt_block(const BlowfishState& st, uint32_t* left, uint32_t* right) {
  uint32_t l = *left;
  uint32_t r = *right;
  // Decryption takes P in reverse: 17 down to 2 in the rounds, then P[0] and P[1] as whitening.
  // This mirrors encryption's P[0..15] followed by P[16] and P[17].
  for (int i = 17; i > 1; --i) {
    l ^= st.p[i];
    r ^= round_function(st, l) ^ st.round_xor;
    const uint32_t t = l;
    l = r;
    r = t;
  }
  const uint32_t t = l;
  l = r ^ st.p[0];
  r = t ^ st.p[1];
  *left = l;
  *right = r;
}

void blowfish_set_key(BlowfishState* st, const uint8_t* key, size_t key_size, const BlowfishVariant& variant) {
  std::memcpy(st->p, kBlowfishPiP, sizeof st->p);
  std::memcpy(st->s, kBlowfishPiS, sizeof st->s);
  st->round_function_xor = variant.round_function_xor;
  st->round_xor = variant.round_xor;

  size_t next = 0;
  for (int i = 0; i < 18; ++i) {
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
      const uint8_t byte = key[next];
      // Signed packing turns byte 0x90 into 0xFFFFFF90, so the OR sets every byte packed before it
      // in this word to 0xFF.
      const uint32_t packed = variant.signed_key_bytes ? uint32_t(int32_t(int8_t(byte))) : uint32_t(byte);
      word = (word << 8) | packed;
      // The key index wraps at key_size; the 72 bytes read from a 16-byte key go through it 4.5
      // times.
      next = next + 1 == key_size ? 0 : next + 1;
    }
    st->p[i] ^= word;
  }

  uint32_t l = 0;
  uint32_t r = 0;
  // l and r carry on from block to block, so each encryption starts from the previous output: 9
  // blocks fill P, then 512 fill the S-boxes.
  for (int i = 0; i < 18; i += 2) {
    blowfish_encrypt_block(*st, &l, &r);
    st->p[i] = l;
    st->p[i + 1] = r;
  }
  for (auto& box : st->s) {
    for (int i = 0; i < 256; i += 2) {
      blowfish_encrypt_block(*st, &l, &r);
      box[i] = l;
      box[i + 1] = r;
    }
  }
}

}  // namespace corv
