#pragma once
// The checked trailer of an open UIF file and the values the version rules
// derive from it. Both readers start here.
#include <cstdint>

#include "shared/uif/byte_source.h"
#include "shared/uif/trailer.h"
#include "shared/uif/uif_status.h"

namespace corv {

struct UifHeader {
  uint64_t file_size = 0;
  uint8_t raw_trailer[uif_trailer::kSize] = {};  // as read, for the password check
  UifTrailer trailer;
  uint64_t tag_area_start = 0;  // file size - tag area length
  uint64_t stream_size = 0;     // S
  // After the version rules:
  uint8_t method = 0;     // 0 below version 3
  uint8_t key_index = 0;  // 0 below version 2, with a password, or above 16 with methods 0 and 1

  bool password_protected() const { return (trailer.flags & kUifFlagPassword) != 0; }
  // The payloads are enciphered (password, built-in pass phrase or cascade).
  bool encrypted() const { return password_protected() || key_index != 0; }
};

// Reads the last 64 bytes of `source` and applies every trailer check and the
// version rules, in this order: size > 64, signature, version <= 4, image
// type (8 or 9; equal to `expected_type` unless that is 0), unit size >= last-
// unit bytes, tag area offset <= size - 64, tag area start < size - 64, method.
[[nodiscard]] UifStatus read_uif_header(UifByteSource& source, uint16_t expected_type, UifHeader* out);

// The trailer test used to recognise and verify a UIF file without opening
// it: size > 64, signature, image type 8 or 9, unit size >= last-unit bytes,
// tag area offset <= size - 64. No version limit.
[[nodiscard]] UifStatus test_uif_trailer(UifByteSource& source, UifTrailer* out);

// The version rules on their own (also used by the writer to check itself).
uint8_t uif_effective_method(const UifTrailer& trailer);
uint8_t uif_effective_key_index(const UifTrailer& trailer);

}  // namespace corv
