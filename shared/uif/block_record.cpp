/*
 * Converts a UifBlockRecord to and from its 24-byte little-endian form, with each field at the
 * offset given by its FieldSpec, so decoding an encoded record gives the same record back.
 */
#include "shared/uif/block_record.h"

#include "shared/records/endian.h"

namespace corv {

using namespace uif_block;

void encode_uif_block_record(const UifBlockRecord& r, uint8_t out[kSize]) {
  store_le64(out + kOffset.offset, r.offset);
  store_le32(out + kStoredSize.offset, r.stored_size);
  store_le32(out + kFirstUnit.offset, r.first_unit);
  store_le32(out + kUnitCount.offset, r.unit_count);
  store_le32(out + kFlags.offset, r.flags);
}

UifBlockRecord decode_uif_block_record(const uint8_t in[kSize]) {
  UifBlockRecord r;
  // No flag or size is checked here; the decoded values are taken as they stand.
  r.offset = load_le64(in + kOffset.offset);
  r.stored_size = load_le32(in + kStoredSize.offset);
  r.first_unit = load_le32(in + kFirstUnit.offset);
  r.unit_count = load_le32(in + kUnitCount.offset);
  r.flags = load_le32(in + kFlags.offset);
  return r;
}

}  // namespace corv
