#include "tests/support/sector_reference.h"

#include <cstring>

namespace corv::testing {

namespace {

// Carry-less product of two polynomials over GF(2), bit i = coefficient of x^i.
uint64_t poly_multiply(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  for (int i = 0; i < 64; ++i) {
    if ((b >> i) & 1) r ^= a << i;
  }
  return r;
}

}  // namespace

uint32_t reference_edc(const uint8_t* data, std::size_t length) {
  const uint64_t p1 = (1ull << 16) | (1ull << 15) | (1ull << 2) | 1;  // x^16+x^15+x^2+1
  const uint64_t p2 = (1ull << 16) | (1ull << 2) | (1ull << 1) | 1;   // x^16+x^2+x+1
  const uint64_t poly = poly_multiply(p1, p2);                        // degree 32
  // Register bit k holds the coefficient of x^(31-k): reverse the low 32 bits.
  uint32_t reflected = 0;
  for (int i = 0; i < 32; ++i) {
    if ((poly >> i) & 1) reflected |= 1u << (31 - i);
  }
  uint32_t edc = 0;
  for (std::size_t n = 0; n < length; ++n) {
    for (int bit = 0; bit < 8; ++bit) {
      const uint32_t in = (data[n] >> bit) & 1;
      const uint32_t out = (edc ^ in) & 1;
      edc >>= 1;
      if (out) edc ^= reflected;
    }
  }
  return edc;
}

uint8_t gf_multiply(uint8_t a, uint8_t b) {
  uint32_t r = 0;
  uint32_t x = a;
  for (int i = 0; i < 8; ++i) {
    if ((b >> i) & 1) r ^= x;
    x <<= 1;
    if (x & 0x100) x ^= 0x11D;
  }
  return uint8_t(r);
}

bool rspc_syndromes_zero(const uint8_t* sector, bool zero_header) {
  uint8_t s[2340];
  std::memcpy(s, sector + 12, sizeof s);
  if (zero_header) std::memset(s, 0, 4);
  // Symbol w of plane p is byte 2w + p of the 2340 bytes after the sync.
  auto symbol = [&s](std::size_t word, std::size_t plane) { return s[2 * word + plane]; };
  const uint8_t alpha = 2;
  // Codeword of n symbols c_0..c_{n-1}: S0 = sum c_i, S1 = sum c_i alpha^(n-1-i).
  auto check = [&](auto word_of, std::size_t n, std::size_t plane) {
    uint8_t s0 = 0, s1 = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const uint8_t c = symbol(word_of(i), plane);
      s0 ^= c;
      s1 = uint8_t(gf_multiply(s1, alpha) ^ c);  // Horner: ends as sum c_i alpha^(n-1-i)
    }
    return s0 == 0 && s1 == 0;
  };
  for (std::size_t plane = 0; plane < 2; ++plane) {
    // P: column np of the 26 x 43 matrix, rows 0..25.
    for (std::size_t np = 0; np < 43; ++np) {
      if (!check([np](std::size_t mp) { return 43 * mp + np; }, 26, plane)) return false;
    }
    // Q: diagonal nq, 43 symbols, then its parity at 1118 + nq and 1144 + nq.
    for (std::size_t nq = 0; nq < 26; ++nq) {
      auto word_of = [nq](std::size_t mq) {
        if (mq < 43) return (44 * mq + 43 * nq) % 1118;
        return mq == 43 ? 1118 + nq : 1144 + nq;
      };
      if (!check(word_of, 45, plane)) return false;
    }
  }
  return true;
}

}  // namespace corv::testing
