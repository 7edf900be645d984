// P and Q parity of ECMA-130 (the Reed-Solomon product code, RSPC).
//
// The 2340 bytes from the header on (sector bytes 12..2351) form two planes,
// the even and the odd bytes, of 1170 symbols each; both planes are coded
// alike, byte 12 + 2w + plane being symbol w of the plane. Symbols 0..1031
// are a 24 x 43 matrix (word 43*m + n), P adds rows 24 and 25 (words
// 1032..1117), Q adds words 1118..1169.
//   P codeword n (43 per plane): words 43*m + n for m = 0..23, parity at rows
//     24 and 25 of column n.
//   Q codeword n (26 per plane): words (44*m + 43*n) mod 1118 for m = 0..42,
//     parity at words 1118 + n and 1144 + n.
// A codeword c_0..c_{k-1}, p0, p1 over GF(2^8) (primitive polynomial
// x^8+x^4+x^3+x^2+1, alpha = x) satisfies
//   sum c_i + p0 + p1 = 0   and   sum c_i * alpha^(k+1-i) + p0 * alpha + p1 = 0,
// so with A = sum c_i and B = sum c_i * alpha^(k+1-i):
//   p0 = (A + B) / (alpha + 1),   p1 = A + p0.
// B is built by Horner's rule; every step multiplies all the codewords of a
// row by alpha at once, eight symbols per 64-bit word.
#include <array>
#include <cstring>

#include "shared/cdsector/raw_sector.h"

namespace corv::cdsector {

namespace {

constexpr uint8_t gf_times_alpha(uint32_t v) { return uint8_t((v << 1) ^ ((v & 0x80) ? 0x11D : 0)); }

// x -> x / (alpha + 1), the inverse of x -> x * alpha + x.
constexpr std::array<uint8_t, 256> make_div_alpha_plus_one() {
  std::array<uint8_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) table[uint8_t(gf_times_alpha(i) ^ i)] = uint8_t(i);
  return table;
}
constexpr std::array<uint8_t, 256> kDivAlphaPlusOne = make_div_alpha_plus_one();

// Eight symbols times alpha: shift each byte left, reduce the ones whose top
// bit fell out by x^8 = x^4+x^3+x^2+1 (0x1D).
inline uint64_t times_alpha_x8(uint64_t x) {
  const uint64_t top = (x >> 7) & 0x0101010101010101ull;
  return ((x & 0x7F7F7F7F7F7F7F7Full) << 1) ^ (top * 0x1D);
}

constexpr std::size_t kPCodewords = 43, kPDataSymbols = 24;
constexpr std::size_t kQCodewords = 26, kQDataSymbols = 43;
constexpr std::size_t kQWrap = 1118;  // words covered by Q: data and P

// Codeword parity for `codewords` codewords per plane. `row(i, out)` writes
// data symbol i of every codeword, plane-interleaved (byte 2j + plane), into
// `out`. Lanes are rounded up to whole 64-bit words; the extra lanes are zero.
template <std::size_t kCodewords, std::size_t kDataSymbols, typename RowFn>
void write_parity(RowFn row, uint8_t* parity) {
  constexpr std::size_t kLanes = 2 * kCodewords;
  constexpr std::size_t kWords = (kLanes + 7) / 8;
  uint64_t sum[kWords] = {};
  uint64_t weighted[kWords] = {};
  uint64_t symbols[kWords] = {};
  for (std::size_t i = 0; i < kDataSymbols; ++i) {
    row(i, reinterpret_cast<uint8_t*>(symbols));
    for (std::size_t w = 0; w < kWords; ++w) {
      sum[w] ^= symbols[w];
      weighted[w] = times_alpha_x8(weighted[w] ^ symbols[w]);
    }
  }
  for (std::size_t w = 0; w < kWords; ++w) weighted[w] = times_alpha_x8(weighted[w]);
  uint8_t a[kWords * 8];
  uint8_t b[kWords * 8];
  std::memcpy(a, sum, sizeof a);
  std::memcpy(b, weighted, sizeof b);
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    const uint8_t p0 = kDivAlphaPlusOne[uint8_t(a[lane] ^ b[lane])];
    parity[lane] = p0;
    parity[kLanes + lane] = uint8_t(a[lane] ^ p0);
  }
}

}  // namespace

void write_ecc(uint8_t* sector) {
  const uint8_t* plane_bytes = sector + kHeaderOffset;
  // P: row m of all 43 columns is 86 consecutive bytes.
  write_parity<kPCodewords, kPDataSymbols>(
      [plane_bytes](std::size_t m, uint8_t* out) { std::memcpy(out, plane_bytes + 2 * kPCodewords * m, 2 * kPCodewords); },
      sector + kPParityOffset);
  // Q: symbol m of codeword n is word (44*m + 43*n) mod 1118; P must be in place.
  write_parity<kQCodewords, kQDataSymbols>(
      [plane_bytes](std::size_t m, uint8_t* out) {
        std::size_t word = 44 * m;
        for (std::size_t n = 0; n < kQCodewords; ++n) {
          if (word >= kQWrap) word -= kQWrap;
          out[2 * n] = plane_bytes[2 * word];
          out[2 * n + 1] = plane_bytes[2 * word + 1];
          word += 43;
        }
      },
      sector + kQParityOffset);
}

}  // namespace corv::cdsector
