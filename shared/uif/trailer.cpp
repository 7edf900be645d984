/*
 * Converts between the 64-byte little-endian trailer image and UifTrailer, checks the signature,
 * and derives the logical stream size from the unit fields. Encoding writes the signature and the
 * trailer size itself. As a result, decoding and then re-encoding gives back the same signature
 * and size but zeroes the reserved bytes.
 */
#include "shared/uif/trailer.h"

#include <cstring>

#include "shared/records/endian.h"

namespace corv {

using namespace uif_trailer;

void encode_uif_trailer(const UifTrailer& t, uint8_t out[kSize]) {
  // Zeroing the whole buffer first leaves the reserved bytes 59 to 63 at zero.
  std::memset(out, 0, kSize);
  std::memcpy(out + kSignature.offset, kUifSignature, kSignature.width);
  // The trailer size is always written as 64; UifTrailer has no field for it.
  store_le32(out + kTrailerSize.offset, static_cast<uint32_t>(kSize));
  store_le16(out + kVersion.offset, t.version);
  store_le16(out + kImageType.offset, t.image_type);
  store_le32(out + kFlags.offset, t.flags);
  store_le32(out + kUnitCount.offset, t.unit_count);
  store_le32(out + kUnitSize.offset, t.unit_size);
  store_le32(out + kLastUnitBytes.offset, t.last_unit_bytes);
  store_le64(out + kTagAreaOffset.offset, t.tag_area_offset);
  store_le32(out + kTagAreaLength.offset, t.tag_area_length);
  // The digest is copied exactly as it stands in the struct, so a trailer encoded before hashing
  // carries whatever digest the struct holds at that moment.
  std::memcpy(out + kDigest.offset, t.digest.data(), kDigest.width);
  out[kKeyIndex.offset] = t.key_index;
  out[kMethod.offset] = t.method;
  out[kKeySelector.offset] = t.key_selector;
}

UifTrailer decode_uif_trailer(const uint8_t in[kSize]) {
  UifTrailer t;
  t.version = load_le16(in + kVersion.offset);
  t.image_type = load_le16(in + kImageType.offset);
  t.flags = load_le32(in + kFlags.offset);
  t.unit_count = load_le32(in + kUnitCount.offset);
  t.unit_size = load_le32(in + kUnitSize.offset);
  t.last_unit_bytes = load_le32(in + kLastUnitBytes.offset);
  t.tag_area_offset = load_le64(in + kTagAreaOffset.offset);
  t.tag_area_length = load_le32(in + kTagAreaLength.offset);
  std::memcpy(t.digest.data(), in + kDigest.offset, kDigest.width);
  t.key_index = in[kKeyIndex.offset];
  t.method = in[kMethod.offset];
  t.key_selector = in[kKeySelector.offset];
  return t;
}

bool has_uif_signature(const uint8_t in[kSize]) {
  return std::memcmp(in + kSignature.offset, kUifSignature, kSignature.width) == 0;
}

uint64_t uif_stream_size(const UifTrailer& t) {
  // No units means no bytes, whatever the last-unit field says.
  if (t.unit_count == 0) return 0;
  // The product is taken in 64 bits, because unit count times unit size can exceed 32 bits, for
  // example 4294967295 units of 4096 bytes.
  const uint64_t whole = uint64_t{t.unit_count} * t.unit_size;
  // For example, with N = 3, U = 2048 and L = 100 this gives 6144 - 1948 = 4196, which is two full
  // units plus 100 bytes; L = 0 means the last unit is full. read_trailer rejects L > U, so U - L
  // does not wrap for checked trailers.
  return t.last_unit_bytes != 0 ? whole - (t.unit_size - t.last_unit_bytes) : whole;
}

}  // namespace corv
