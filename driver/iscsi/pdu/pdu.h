#pragma once
// One iSCSI PDU in memory, and the field accessors every handler uses.
// The data segment is held without its padding; the AHS is skipped (no
// handler here needs one: CDBs longer than 16 bytes do not occur on MMC).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "driver/iscsi/pdu/pdu_layout.h"
#include "shared/records/endian.h"

namespace corv::iscsi {

// REQUIRES: field.width is 1, 2, 3 or 4 and lies inside the BHS.
inline uint32_t get_field(const uint8_t* bhs, FieldSpec field) {
  const uint8_t* p = bhs + field.offset;
  switch (field.width) {
    case 1:
      return p[0];
    case 2:
      return load_be16(p);
    case 3:
      return load_be24(p);
    default:
      return load_be32(p);
  }
}

inline void set_field(uint8_t* bhs, FieldSpec field, uint32_t value) {
  uint8_t* p = bhs + field.offset;
  switch (field.width) {
    case 1:
      p[0] = uint8_t(value);
      break;
    case 2:
      store_be16(p, uint16_t(value));
      break;
    case 3:
      store_be24(p, value);
      break;
    default:
      store_be32(p, value);
      break;
  }
}

struct Pdu {
  std::array<uint8_t, kBhsSize> bhs{};
  std::vector<uint8_t> data;  // the data segment, without padding

  uint8_t opcode() const { return bhs[0] & bhs::kOpcodeMask; }
  bool immediate() const { return (bhs[0] & bhs::kImmediateBit) != 0; }
  uint8_t flags() const { return bhs[1]; }
  uint32_t field(FieldSpec spec) const { return get_field(bhs.data(), spec); }
  uint64_t lun() const { return load_be64(bhs.data() + bhs::kLun.offset); }
  uint32_t itt() const { return field(bhs::kInitiatorTaskTag); }
  uint32_t ttt() const { return field(bhs::kTargetTransferTag); }
  uint32_t cmd_sn() const { return field(bhs::kCmdSN); }
  uint32_t total_ahs_words() const { return bhs[bhs::kTotalAhsLength.offset]; }
};

// A fresh answer PDU: opcode, flags and the initiator task tag set, every
// other field 0.
inline Pdu make_answer(uint8_t opcode, uint8_t flags, uint32_t itt) {
  Pdu pdu;
  pdu.bhs[0] = opcode;
  pdu.bhs[1] = flags;
  set_field(pdu.bhs.data(), bhs::kInitiatorTaskTag, itt);
  return pdu;
}

// The LUN field in the single-level format of SAM for LUNs below 256
// (peripheral device addressing): byte 1 holds the number.
inline uint64_t encode_lun(uint32_t lun) { return uint64_t(lun & 0xFF) << 48; }
// The LUN a request names; LUNs in other address methods come out as large
// numbers, which no target here has.
inline uint32_t decode_lun(uint64_t field) {
  const uint8_t first = uint8_t(field >> 56);
  const uint8_t second = uint8_t(field >> 48);
  if ((first & 0xC0) == 0x00) return (uint32_t(first & 0x3F) << 8) | second;  // peripheral
  if ((first & 0xC0) == 0x40) return (uint32_t(first & 0x3F) << 8) | second;  // flat space
  return 0xFFFF;
}

}  // namespace corv::iscsi
