#pragma once
// The password check of a protected file. The "bsdr" tag holds the trailer as
// it stood before the digest and the tag area length were known (bytes 36 to
// 55 zero), DES-encrypted with the password key as 8 groups. A candidate key
// is right when the decrypted tag, with bytes 36 to 39 replaced by the
// trailer's tag area length and 40 to 55 by its digest, equals the trailer.
#include <cstdint>

#include "shared/crypto/des.h"
#include "shared/uif/byte_source.h"
#include "shared/uif/tag.h"
#include "shared/uif/uif_header.h"

namespace corv {

// The 64 encrypted bytes of the first "bsdr" tag. kNoPasswordCheck when the
// walk finds none, its length is not 64 or its bytes cannot be read.
[[nodiscard]] UifStatus read_uif_password_check(UifByteSource& source, const UifHeader& header,
                                                uint8_t out[uif_tag::kPasswordCheckSize]);

bool uif_password_matches(const uint8_t check[uif_tag::kPasswordCheckSize], const UifHeader& header,
                          const DesSchedules& candidate);

// Writer side: the "bsdr" content for a trailer encoded before its digest and
// tag area length were filled in.
void make_uif_password_check(const uint8_t trailer_before_digest[uif_trailer::kSize], const DesSchedules& key,
                             uint8_t out[uif_tag::kPasswordCheckSize]);

}  // namespace corv
