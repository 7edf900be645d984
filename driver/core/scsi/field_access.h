#pragma once
// Big-endian field access over the byte layouts of CDBs and MMC answers. The
// field is a compile-time FieldSpec, so each access checks at compile time that
// the field lies inside the record (or the 16-byte CDB) it is applied to.
#include <array>
#include <cstddef>
#include <cstdint>

#include "driver/core/scsi/scsi_request.h"
#include "shared/records/layout.h"

namespace ondrel {

namespace field_access_detail {
inline uint32_t load(const uint8_t* p, std::size_t width) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v = (v << 8) | p[i];
  return v;
}
inline void store(uint8_t* p, std::size_t width, uint32_t v) {
  for (std::size_t i = width; i-- > 0;) {
    p[i] = uint8_t(v);
    v >>= 8;
  }
}
}  // namespace field_access_detail

// Reads a field of up to 4 bytes from the CDB, most significant byte first.
template <corv::FieldSpec F>
uint32_t cdb_field(const ScsiRequestBlock& srb) {
  static_assert(F.width >= 1 && F.width <= 4 && F.end() <= kCdbCapacity);
  return field_access_detail::load(srb.cdb + F.offset, F.width);
}

// Writes a field of up to 4 bytes into a fixed-size record, most significant byte first.
template <corv::FieldSpec F, std::size_t N>
void put_be(std::array<uint8_t, N>& record, uint32_t value) {
  static_assert(F.width >= 1 && F.width <= 4 && F.end() <= N);
  field_access_detail::store(record.data() + F.offset, F.width, value);
}

template <corv::FieldSpec F, std::size_t N>
uint32_t get_be(const std::array<uint8_t, N>& record) {
  static_assert(F.width >= 1 && F.width <= 4 && F.end() <= N);
  return field_access_detail::load(record.data() + F.offset, F.width);
}

// Same for a record that starts at `record` inside a larger buffer whose size
// the caller has checked to be at least `RecordSize`.
template <corv::FieldSpec F, std::size_t RecordSize>
uint32_t get_be_at(const uint8_t* record) {
  static_assert(F.width >= 1 && F.width <= 4 && F.end() <= RecordSize);
  return field_access_detail::load(record + F.offset, F.width);
}

}  // namespace ondrel
