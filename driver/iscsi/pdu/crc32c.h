#pragma once
// CRC32C (Castagnoli, reflected polynomial 0x82F63B78), the iSCSI header and
// data digest. The digest travels as the 4 bytes of the value least
// significant first.
#include <cstddef>
#include <cstdint>

namespace corv::iscsi {

// Continues `crc` (start with kCrc32cInit) over `size` bytes; finish with
// crc32c_finish. crc32c() does both for one piece.
inline constexpr uint32_t kCrc32cInit = 0xFFFFFFFF;
uint32_t crc32c_update(uint32_t crc, const uint8_t* data, std::size_t size);
inline uint32_t crc32c_finish(uint32_t crc) { return crc ^ 0xFFFFFFFF; }
inline uint32_t crc32c(const uint8_t* data, std::size_t size) {
  return crc32c_finish(crc32c_update(kCrc32cInit, data, size));
}

}  // namespace corv::iscsi
