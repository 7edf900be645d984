/*
 * Reads and checks the trailer at the end of a UIF byte source and derives the header values the
 * readers use. read_trailer holds the checks shared by read_uif_header and test_uif_trailer.
 * read_uif_header adds the version limit, the expected type, the tag area length and the method
 * checks. It then applies the version rules through uif_effective_method and
 * uif_effective_key_index.
 */
#include "shared/uif/uif_header.h"

#include <cstring>

namespace corv {

namespace {

constexpr uint8_t kLastBuiltinPassPhrase = 16;

// The checks shared by the reader and the trailer test.
UifStatus read_trailer(UifByteSource& source, uint64_t* file_size, uint8_t raw[uif_trailer::kSize],
                       UifTrailer* trailer, bool limit_version) {
  *file_size = source.size();
  // A file of 64 bytes or fewer has no room for anything before the trailer; this also keeps the
  // subtractions below from wrapping.
  if (*file_size <= uif_trailer::kSize) return UifStatus::kTooShort;
  if (!source.read_at(*file_size - uif_trailer::kSize, raw, uif_trailer::kSize)) return UifStatus::kReadFailed;
  if (!has_uif_signature(raw)) return UifStatus::kBadSignature;
  *trailer = decode_uif_trailer(raw);
  if (limit_version && trailer->version > kUifMaxVersion) return UifStatus::kUnsupportedVersion;
  if (trailer->image_type != kUifImageTypeSingleTrack && trailer->image_type != kUifImageTypeTrackTable) {
    return UifStatus::kBadImageType;
  }
  // Requiring last-unit bytes <= unit size keeps U - L from wrapping in uif_stream_size.
  if (trailer->unit_size < trailer->last_unit_bytes) return UifStatus::kBadUnitSize;
  if (trailer->tag_area_offset > *file_size - uif_trailer::kSize) return UifStatus::kBadTagAreaOffset;
  return UifStatus::kOk;
}

}  // namespace

// Below version 3 the stored method byte is ignored and zlib is used.
uint8_t uif_effective_method(const UifTrailer& t) { return t.version < 3 ? kUifMethodZlib : t.method; }

uint8_t uif_effective_key_index(const UifTrailer& t) {
  if (t.version < 2) return 0;
  // DES methods have built-in phrases only up to index 16, so a higher index means no encryption;
  // the cascade method keeps any index as its mask.
  if (uif_effective_method(t) != kUifMethodLzma86Cascade && t.key_index > kLastBuiltinPassPhrase) return 0;
  return t.key_index;
}

UifStatus read_uif_header(UifByteSource& source, uint16_t expected_type, UifHeader* out) {
  *out = UifHeader{};
  UifStatus status = read_trailer(source, &out->file_size, out->raw_trailer, &out->trailer, true);
  if (status != UifStatus::kOk) return status;
  const UifTrailer& t = out->trailer;
  if (expected_type != 0 && t.image_type != expected_type) return UifStatus::kBadImageType;
  // The tag area must start inside the file and before the trailer.
  const uint64_t trailer_start = out->file_size - uif_trailer::kSize;
  if (t.tag_area_length > out->file_size) return UifStatus::kBadTagAreaLength;
  out->tag_area_start = out->file_size - t.tag_area_length;
  // For example, a file of 1000 bytes with tag area length 100 starts its tags at 900, before the
  // trailer at 936. A length of 64 or less would put the start inside the trailer, and a length of
  // 0 would put it at the end of the file.
  if (out->tag_area_start >= trailer_start) return UifStatus::kBadTagAreaLength;
  out->method = uif_effective_method(t);
  if (out->method > kUifMethodLzma86Cascade) return UifStatus::kBadMethod;
  // With a password the built-in key index is dropped to 0, so the keys come only from the
  // password that passes the check.
  out->key_index = out->password_protected() ? 0 : uif_effective_key_index(t);
  out->stream_size = uif_stream_size(t);
  return UifStatus::kOk;
}

UifStatus test_uif_trailer(UifByteSource& source, UifTrailer* out) {
  uint64_t file_size = 0;
  uint8_t raw[uif_trailer::kSize];
  return read_trailer(source, &file_size, raw, out, false);
}

}  // namespace corv
