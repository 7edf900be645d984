#pragma once
// Slow, direct reference computations for raw CD sectors, written from the
// ECMA-130 definitions and independent of the table-driven builder in
// shared/cdsector: the EDC bit by bit, and the P and Q syndromes of the
// Reed-Solomon product code.
#include <cstddef>
#include <cstdint>

namespace corv::testing {

// EDC over `length` bytes, one bit at a time (polynomial built from its two
// factors here, least significant bit first, initial value 0).
uint32_t reference_edc(const uint8_t* data, std::size_t length);

// True when every P and Q codeword of the 2352-byte sector has zero
// syndromes. With `zero_header` the 4 header bytes count as zero (Mode 2).
bool rspc_syndromes_zero(const uint8_t* sector, bool zero_header);

// GF(2^8) product with the primitive polynomial x^8+x^4+x^3+x^2+1.
uint8_t gf_multiply(uint8_t a, uint8_t b);

}  // namespace corv::testing
