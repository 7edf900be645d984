/*
 * Computes CRC32C by slicing-by-8: compile-time tables let crc32c_update fold eight bytes per
 * step, then a byte loop handles the last 0 to 7. Neither inversion happens here.
 */
#include "driver/iscsi/pdu/crc32c.h"

#include <array>

namespace corv::iscsi {
namespace {

// Slicing-by-8 tables: table[0] is the byte-at-a-time table, table[k] the
// effect of a byte followed by k zero bytes.
constexpr std::array<std::array<uint32_t, 256>, 8> make_tables() {
  std::array<std::array<uint32_t, 256>, 8> tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
    tables[0][i] = crc;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    // Each table extends the previous one by one more zero byte: shift out the low byte and fold
    // it back through table[0].
    for (uint32_t i = 0; i < 256; ++i) tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
  }
  return tables;
}

constexpr auto kTables = make_tables();

}  // namespace

uint32_t crc32c_update(uint32_t crc, const uint8_t* data, std::size_t size) {
  while (size >= 8) {
    const uint32_t low = crc ^ (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                                uint32_t(data[3]) << 24);
    // Byte j of the block lies 7 - j bytes before the block's end, so it goes through kTables[7 -
    // j].
    crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
          kTables[4][low >> 24] ^ kTables[3][data[4]] ^ kTables[2][data[5]] ^ kTables[1][data[6]] ^
          kTables[0][data[7]];
    data += 8;
    size -= 8;
  }
  while (size-- > 0) crc = (crc >> 8) ^ kTables[0][(crc ^ *data++) & 0xFF];
  return crc;
}

}  // namespace corv::iscsi
