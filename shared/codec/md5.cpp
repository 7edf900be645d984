/*
 * Computes MD5 digests. md5_init sets the four state words, md5_update feeds bytes and keeps any
 * partial 64-byte block in pending, and md5_final pads the message, appends its bit length and
 * writes the 16-byte digest little-endian. ctx->length counts every byte fed, and its remainder
 * modulo 64 is the number of bytes held in pending. Calls must run init, then any number of
 * updates, then final; md5_of does this for a single buffer.
 */
#include "shared/codec/md5.h"

#include <bit>
#include <cstring>

#include "shared/records/endian.h"

namespace corv {

namespace {

// One step: a = b + ((a + f(b, c, d) + word + constant) <<< shift). The round
// functions are written so that the compiler can overlap independent terms.
template <int kShift>
inline void step_f(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, uint32_t constant) {
  // d ^ (b & (c ^ d)) selects c where b has a 1 bit and d elsewhere, with one operation fewer than
  // the and/or form.
  a += word + constant + (d ^ (b & (c ^ d)));
  a = b + std::rotl(a, kShift);
}
template <int kShift>
inline void step_g(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, uint32_t constant) {
  // (b & d) | (c & ~d): the two halves never overlap, so they may be added.
  a += word + constant + (c & ~d);
  a += b & d;
  a = b + std::rotl(a, kShift);
}
template <int kShift>
inline void step_h(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, uint32_t constant) {
  a += word + constant + (b ^ c ^ d);
  a = b + std::rotl(a, kShift);
}
template <int kShift>
inline void step_i(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, uint32_t constant) {
  a += word + constant + (c ^ (b | ~d));
  a = b + std::rotl(a, kShift);
}

// Processes `blocks` consecutive 64-byte blocks.
void transform(uint32_t state[4], const uint8_t* data, size_t blocks) {
  // The state stays in locals across the whole run of blocks and is written back only once at the
  // end.
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks > 0; --blocks, data += kMd5BlockSize) {
    uint32_t x[16];
    // Message words are read little-endian.
    for (int i = 0; i < 16; ++i) x[i] = load_le32(data + 4 * i);
    // The values from before the block are saved so they can be added back after the 64 steps.
    const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

    // The register arguments rotate a, d, c, b, so each register is updated every fourth step;
    // round 1 takes the words in order 0..15.
    step_f<7>(a, b, c, d, x[0], 0xd76aa478);
    step_f<12>(d, a, b, c, x[1], 0xe8c7b756);
    step_f<17>(c, d, a, b, x[2], 0x242070db);
    step_f<22>(b, c, d, a, x[3], 0xc1bdceee);
    step_f<7>(a, b, c, d, x[4], 0xf57c0faf);
    step_f<12>(d, a, b, c, x[5], 0x4787c62a);
    step_f<17>(c, d, a, b, x[6], 0xa8304613);
    step_f<22>(b, c, d, a, x[7], 0xfd469501);
    step_f<7>(a, b, c, d, x[8], 0x698098d8);
    step_f<12>(d, a, b, c, x[9], 0x8b44f7af);
    step_f<17>(c, d, a, b, x[10], 0xffff5bb1);
    step_f<22>(b, c, d, a, x[11], 0x895cd7be);
    step_f<7>(a, b, c, d, x[12], 0x6b901122);
    step_f<12>(d, a, b, c, x[13], 0xfd987193);
    step_f<17>(c, d, a, b, x[14], 0xa679438e);
    step_f<22>(b, c, d, a, x[15], 0x49b40821);

    // Round 2 takes word (1 + 5i) mod 16: 1, 6, 11, 0, 5 and so on.
    step_g<5>(a, b, c, d, x[1], 0xf61e2562);
    step_g<9>(d, a, b, c, x[6], 0xc040b340);
    step_g<14>(c, d, a, b, x[11], 0x265e5a51);
    step_g<20>(b, c, d, a, x[0], 0xe9b6c7aa);
    step_g<5>(a, b, c, d, x[5], 0xd62f105d);
    step_g<9>(d, a, b, c, x[10], 0x02441453);
    step_g<14>(c, d, a, b, x[15], 0xd8a1e681);
    step_g<20>(b, c, d, a, x[4], 0xe7d3fbc8);
    step_g<5>(a, b, c, d, x[9], 0x21e1cde6);
    step_g<9>(d, a, b, c, x[14], 0xc33707d6);
    step_g<14>(c, d, a, b, x[3], 0xf4d50d87);
    step_g<20>(b, c, d, a, x[8], 0x455a14ed);
    step_g<5>(a, b, c, d, x[13], 0xa9e3e905);
    step_g<9>(d, a, b, c, x[2], 0xfcefa3f8);
    step_g<14>(c, d, a, b, x[7], 0x676f02d9);
    step_g<20>(b, c, d, a, x[12], 0x8d2a4c8a);

    // Round 3 takes word (5 + 3i) mod 16: 5, 8, 11, 14, 1 and so on.
    step_h<4>(a, b, c, d, x[5], 0xfffa3942);
    step_h<11>(d, a, b, c, x[8], 0x8771f681);
    step_h<16>(c, d, a, b, x[11], 0x6d9d6122);
    step_h<23>(b, c, d, a, x[14], 0xfde5380c);
    step_h<4>(a, b, c, d, x[1], 0xa4beea44);
    step_h<11>(d, a, b, c, x[4], 0x4bdecfa9);
    step_h<16>(c, d, a, b, x[7], 0xf6bb4b60);
    step_h<23>(b, c, d, a, x[10], 0xbebfbc70);
    step_h<4>(a, b, c, d, x[13], 0x289b7ec6);
    step_h<11>(d, a, b, c, x[0], 0xeaa127fa);
    step_h<16>(c, d, a, b, x[3], 0xd4ef3085);
    step_h<23>(b, c, d, a, x[6], 0x04881d05);
    step_h<4>(a, b, c, d, x[9], 0xd9d4d039);
    step_h<11>(d, a, b, c, x[12], 0xe6db99e5);
    step_h<16>(c, d, a, b, x[15], 0x1fa27cf8);
    step_h<23>(b, c, d, a, x[2], 0xc4ac5665);

    // Round 4 takes word 7i mod 16: 0, 7, 14, 5, 12 and so on.
    step_i<6>(a, b, c, d, x[0], 0xf4292244);
    step_i<10>(d, a, b, c, x[7], 0x432aff97);
    step_i<15>(c, d, a, b, x[14], 0xab9423a7);
    step_i<21>(b, c, d, a, x[5], 0xfc93a039);
    step_i<6>(a, b, c, d, x[12], 0x655b59c3);
    step_i<10>(d, a, b, c, x[3], 0x8f0ccc92);
    step_i<15>(c, d, a, b, x[10], 0xffeff47d);
    step_i<21>(b, c, d, a, x[1], 0x85845dd1);
    step_i<6>(a, b, c, d, x[8], 0x6fa87e4f);
    step_i<10>(d, a, b, c, x[15], 0xfe2ce6e0);
    step_i<15>(c, d, a, b, x[6], 0xa3014314);
    step_i<21>(b, c, d, a, x[13], 0x4e0811a1);
    step_i<6>(a, b, c, d, x[4], 0xf7537e82);
    step_i<10>(d, a, b, c, x[11], 0xbd3af235);
    step_i<15>(c, d, a, b, x[2], 0x2ad7d2bb);
    step_i<21>(b, c, d, a, x[9], 0xeb86d391);

    // Adding in the saved values makes this block's result the chaining state for the next block.
    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

}  // namespace

void md5_init(Md5Context* ctx) {
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
  ctx->length = 0;
  std::memset(ctx->pending, 0, sizeof ctx->pending);
}

void md5_update(Md5Context* ctx, const void* data, size_t length) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  // Counts the bytes already waiting in pending; for example, 70 bytes fed so far leaves 6 held.
  size_t held = static_cast<size_t>(ctx->length % kMd5BlockSize);
  ctx->length += length;
  if (held != 0) {
    // Takes only enough bytes to fill the pending block, or all of the input if it is shorter.
    const size_t take = length < kMd5BlockSize - held ? length : kMd5BlockSize - held;
    std::memcpy(ctx->pending + held, in, take);
    held += take;
    in += take;
    length -= take;
    // The input was used up without completing a block, so nothing is hashed yet.
    if (held < kMd5BlockSize) return;
    transform(ctx->state, ctx->pending, 1);
  }
  const size_t blocks = length / kMd5BlockSize;
  // Whole blocks are hashed straight from the caller's buffer, without copying.
  if (blocks > 0) transform(ctx->state, in, blocks);
  in += blocks * kMd5BlockSize;
  length -= blocks * kMd5BlockSize;
  // Fewer than 64 bytes remain, and pending is empty here, so they go at its start.
  if (length > 0) std::memcpy(ctx->pending, in, length);
}

void md5_final(Md5Context* ctx, uint8_t digest[kMd5DigestSize]) {
  const uint64_t bit_length = ctx->length * 8;
  size_t held = static_cast<size_t>(ctx->length % kMd5BlockSize);
  // There is always room for the 0x80 marker, because held is below 64.
  ctx->pending[held++] = 0x80;
  // The 8-byte length needs bytes 56..63. A 56-byte tail becomes 57 with the marker and forces an
  // extra block, while a 55-byte tail fits exactly.
  if (held > kMd5BlockSize - 8) {
    std::memset(ctx->pending + held, 0, kMd5BlockSize - held);
    transform(ctx->state, ctx->pending, 1);
    held = 0;
  }
  // Zeros fill the space up to the length field at byte 56.
  std::memset(ctx->pending + held, 0, kMd5BlockSize - 8 - held);
  store_le64(ctx->pending + kMd5BlockSize - 8, bit_length);
  transform(ctx->state, ctx->pending, 1);
  for (int i = 0; i < 4; ++i) store_le32(digest + 4 * i, ctx->state[i]);
  // The buffered message bytes are wiped. The state is not reset, so the context needs md5_init
  // before it is reused.
  std::memset(ctx->pending, 0, sizeof ctx->pending);
}

Md5Digest md5_of(const void* data, size_t length) {
  Md5Context ctx;
  md5_init(&ctx);
  md5_update(&ctx, data, length);
  Md5Digest digest{};
  md5_final(&ctx, digest.data());
  return digest;
}

}  // namespace corv
