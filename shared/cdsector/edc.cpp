// EDC of ECMA-130, computed eight bytes at a time ("slicing by eight"): table
// k maps a byte to the CRC contribution it makes when k more bytes follow it.
#include <array>

#include "shared/cdsector/raw_sector.h"
#include "shared/records/endian.h"

namespace corv::cdsector {

namespace {

// (x^16+x^15+x^2+1)(x^16+x^2+x+1) = x^32+x^31+x^16+x^15+x^4+x^3+x+1, bits
// reversed for the least-significant-bit-first register.
constexpr uint32_t kEdcPolynomialReflected = 0xD8018001u;

using EdcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr EdcTables make_edc_tables() {
  EdcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t edc = i;
    for (int bit = 0; bit < 8; ++bit) edc = (edc >> 1) ^ ((edc & 1) ? kEdcPolynomialReflected : 0);
    t[0][i] = edc;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
  return t;
}

constexpr EdcTables kEdc = make_edc_tables();

}  // namespace

uint32_t compute_edc(const uint8_t* data, std::size_t length, uint32_t edc) {
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    const uint32_t lo = edc ^ load_le32(data + i);
    const uint32_t hi = load_le32(data + i + 4);
    edc = kEdc[7][lo & 0xFF] ^ kEdc[6][(lo >> 8) & 0xFF] ^ kEdc[5][(lo >> 16) & 0xFF] ^ kEdc[4][lo >> 24] ^
          kEdc[3][hi & 0xFF] ^ kEdc[2][(hi >> 8) & 0xFF] ^ kEdc[1][(hi >> 16) & 0xFF] ^ kEdc[0][hi >> 24];
  }
  for (; i < length; ++i) edc = (edc >> 8) ^ kEdc[0][(edc ^ data[i]) & 0xFF];
  return edc;
}

}  // namespace corv::cdsector
