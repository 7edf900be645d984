/*
 * Little- and big-endian loads and stores for 16-, 24-, 32- and 64-bit fields, each assembled from
 * single bytes with shifts, so neither host byte order nor buffer alignment matters. Bytes 01 02
 * 03 04 load as 0x04030201 little-endian and 0x01020304 big-endian.
 */
#pragma once
// Byte-order helpers. Every multi-byte field of an outside record is read and
// written through these, one byte at a time, so no code ever casts an
// unaligned buffer to a wider type.
#include <cstddef>
#include <cstdint>

namespace corv {

// The bytes are promoted to int before shifting; the result fits in 16 bits, so the cast drops
// nothing.
inline uint16_t load_le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t load_le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t load_le64(const uint8_t* p) { return uint64_t(load_le32(p)) | (uint64_t(load_le32(p + 4)) << 32); }
// The signed loads reinterpret the unsigned bits, so FF FF FF FF gives -1.
inline int32_t load_le32s(const uint8_t* p) { return static_cast<int32_t>(load_le32(p)); }
inline int64_t load_le64s(const uint8_t* p) { return static_cast<int64_t>(load_le64(p)); }

inline void store_le16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void store_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
// The 64-bit stores split into 32-bit halves, low half first here and high half first in the
// big-endian version.
inline void store_le64(uint8_t* p, uint64_t v) {
  store_le32(p, uint32_t(v));
  store_le32(p + 4, uint32_t(v >> 32));
}

inline uint16_t load_be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
// Three bytes only; the top byte of the result is always zero.
inline uint32_t load_be24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
inline uint32_t load_be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t load_be64(const uint8_t* p) { return (uint64_t(load_be32(p)) << 32) | load_be32(p + 4); }

inline void store_be16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void store_be24(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 16);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v);
}
inline void store_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
inline void store_be64(uint8_t* p, uint64_t v) {
  store_be32(p, uint32_t(v >> 32));
  store_be32(p + 4, uint32_t(v));
}

}  // namespace corv
