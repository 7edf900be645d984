#pragma once
// A block record: which units of the logical stream a stored block (or a zero
// run) covers. The block table ("blhr" tag) is an array of these, 24 bytes each.
#include <cstddef>
#include <cstdint>

#include "shared/records/layout.h"

namespace corv {

namespace uif_block {
inline constexpr FieldSpec kOffset{0, 8};      // absolute file offset of the stored bytes; 0 for a zero run
inline constexpr FieldSpec kStoredSize{8, 4};  // bytes stored; 0 for a zero run
inline constexpr FieldSpec kFirstUnit{12, 4};
inline constexpr FieldSpec kUnitCount{16, 4};
inline constexpr FieldSpec kFlags{20, 4};
inline constexpr std::size_t kSize = 24;
inline constexpr FieldSpec kFields[] = {kOffset, kStoredSize, kFirstUnit, kUnitCount, kFlags};
static_assert(fields_are_contiguous(kFields, kSize));

inline constexpr uint32_t kFlagStored = 0x1;      // data stored at offset
inline constexpr uint32_t kFlagZeroRun = 0x2;     // all zeros, nothing stored
inline constexpr uint32_t kFlagCompressed = 0x4;  // stored bytes are compressed
// The three kinds of record the writer produces.
inline constexpr uint32_t kRawData = kFlagStored;
inline constexpr uint32_t kCompressedData = kFlagStored | kFlagCompressed;
inline constexpr uint32_t kZeroRun = kFlagStored | kFlagZeroRun;
}  // namespace uif_block

struct UifBlockRecord {
  uint64_t offset = 0;
  uint32_t stored_size = 0;
  uint32_t first_unit = 0;
  uint32_t unit_count = 0;
  uint32_t flags = 0;

  // One past the last unit covered (64-bit: never wraps).
  uint64_t end_unit() const { return uint64_t{first_unit} + unit_count; }
  bool covers(uint64_t unit) const { return unit >= first_unit && unit < end_unit(); }
};

void encode_uif_block_record(const UifBlockRecord& record, uint8_t out[uif_block::kSize]);
UifBlockRecord decode_uif_block_record(const uint8_t in[uif_block::kSize]);

}  // namespace corv
