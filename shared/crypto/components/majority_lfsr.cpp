/*
 * Produces the keystream of three majority-clocked shift registers and XORs it into data.
 * majority_lfsr_load splits one 64-bit key across the registers, majority_lfsr_next_byte clocks
 * them eight times per byte, and majority_lfsr_apply reloads from the key on every call, so each
 * call starts the keystream afresh.
 */
#include "shared/crypto/components/majority_lfsr.h"

#include <bit>

#include "shared/records/endian.h"

namespace corv {
namespace {

// The widths 19, 22 and 23 add up to 64, so the key fills the three registers exactly with no bit
// left over.
constexpr uint32_t kMask1 = (1u << 19) - 1;
constexpr uint32_t kMask2 = (1u << 22) - 1;
constexpr uint32_t kMask3 = (1u << 23) - 1;

constexpr uint32_t kTaps1 = (1u << 18) | (1u << 17) | (1u << 16) | (1u << 13);
constexpr uint32_t kTaps2 = (1u << 21) | (1u << 20) | (1u << 16) | (1u << 12);
constexpr uint32_t kTaps3 = (1u << 22) | (1u << 21) | (1u << 18) | (1u << 17);

constexpr int kClock1 = 9;
constexpr int kClock2 = 11;
constexpr int kClock3 = 11;

inline uint32_t parity(uint32_t x) { return uint32_t(std::popcount(x) & 1); }

inline uint32_t step(uint32_t reg, uint32_t taps, uint32_t mask) {
  // Shifts left, puts the parity of the tapped bits into bit 0, and the mask drops the bit shifted
  // out past the register's width.
  return ((reg << 1) | parity(reg & taps)) & mask;
}

}  // namespace

MajorityLfsr majority_lfsr_load(const uint8_t key[8]) {
  const uint64_t k = load_le64(key);
  return MajorityLfsr{uint32_t(k) & kMask1, uint32_t(k >> 19) & kMask2, uint32_t(k >> 41) & kMask3};
}

uint8_t majority_lfsr_next_byte(MajorityLfsr* regs) {
  uint32_t byte = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const uint32_t c1 = (regs->r1 >> kClock1) & 1;
    const uint32_t c2 = (regs->r2 >> kClock2) & 1;
    const uint32_t c3 = (regs->r3 >> kClock3) & 1;
    // At least two of the three clocking bits always agree, so two or three registers step for
    // every output bit, never fewer.
    const uint32_t majority = (c1 & c2) | (c1 & c3) | (c2 & c3);
    if (c1 == majority) regs->r1 = step(regs->r1, kTaps1, kMask1);
    if (c2 == majority) regs->r2 = step(regs->r2, kTaps2, kMask2);
    if (c3 == majority) regs->r3 = step(regs->r3, kTaps3, kMask3);
    byte = (byte << 1) | ((regs->r1 ^ regs->r2 ^ regs->r3) & 1);
  }
  return uint8_t(byte);
}

void majority_lfsr_apply(const uint8_t key[8], const uint8_t pad[64], uint8_t* data, size_t size) {
  MajorityLfsr regs = majority_lfsr_load(key);
  for (size_t i = 0; i < size; ++i) data[i] ^= uint8_t(majority_lfsr_next_byte(&regs) ^ pad[i % 64]);
}

}  // namespace corv
