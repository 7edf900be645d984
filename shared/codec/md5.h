#pragma once
// MD5 (RFC 1321) with a streaming interface: md5_init, then md5_update with
// pieces of any length (buffered into 64-byte blocks), then md5_final. The
// digest of the concatenated pieces does not depend on how they were cut.
// A context belongs to one thread at a time.
#include <array>
#include <cstddef>
#include <cstdint>

namespace corv {

inline constexpr std::size_t kMd5DigestSize = 16;
inline constexpr std::size_t kMd5BlockSize = 64;

struct Md5Context {
  uint32_t state[4];
  uint64_t length;                 // bytes fed so far
  uint8_t pending[kMd5BlockSize];  // the first (length mod 64) bytes are waiting for a whole block
};

using Md5Digest = std::array<uint8_t, kMd5DigestSize>;

void md5_init(Md5Context* ctx);
void md5_update(Md5Context* ctx, const void* data, size_t length);
// Appends the final block (a 0x80 byte, zero bytes, and the bit length as a
// little-endian 64-bit count) and writes the 16-byte digest. The context must
// be initialised again before reuse.
void md5_final(Md5Context* ctx, uint8_t digest[kMd5DigestSize]);

// One-shot digest of `length` bytes.
Md5Digest md5_of(const void* data, size_t length);

}  // namespace corv
