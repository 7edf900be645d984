/*
 * Reads and tests the password check tag. The tag holds the trailer encrypted with the password's
 * DES key, so a candidate key matches when decrypting the tag gives back the trailer.
 */
#include "shared/uif/password_check.h"

#include <cstring>

#include "shared/crypto/secure_clear.h"

namespace corv {

static_assert(uif_tag::kPasswordCheckSize == uif_trailer::kSize);

UifStatus read_uif_password_check(UifByteSource& source, const UifHeader& header,
                                  uint8_t out[uif_tag::kPasswordCheckSize]) {
  UifTag tag;
  if (!find_uif_tag(source, header, kUifTagPasswordCheck, &tag)) return UifStatus::kNoPasswordCheck;
  if (tag.length != uif_tag::kPasswordCheckSize) return UifStatus::kNoPasswordCheck;
  // A missing tag, a wrong length and a short read all give kNoPasswordCheck.
  if (!source.read_at(tag.content_offset, out, uif_tag::kPasswordCheckSize)) return UifStatus::kNoPasswordCheck;
  return UifStatus::kOk;
}

bool uif_password_matches(const uint8_t check[uif_tag::kPasswordCheckSize], const UifHeader& header,
                          const DesSchedules& candidate) {
  uint8_t plain[uif_tag::kPasswordCheckSize];
  std::memcpy(plain, check, sizeof plain);
  des_decrypt_groups(candidate, plain, sizeof plain / 8);
  // The fields that were unknown when the check was made come from the trailer.
  constexpr size_t kFrom = uif_trailer::kTagAreaLength.offset;
  constexpr size_t kTo = uif_trailer::kDigest.end();
  // The bytes from the tag area length through the end of the digest are copied from the real
  // trailer, so only the remaining bytes decide whether the key matches.
  std::memcpy(plain + kFrom, header.raw_trailer + kFrom, kTo - kFrom);
  const bool match = std::memcmp(plain, header.raw_trailer, sizeof plain) == 0;
  secure_clear(plain, sizeof plain);
  return match;
}

void make_uif_password_check(const uint8_t trailer_before_digest[uif_trailer::kSize], const DesSchedules& key,
                             uint8_t out[uif_tag::kPasswordCheckSize]) {
  std::memcpy(out, trailer_before_digest, uif_tag::kPasswordCheckSize);
  // The group count equals the one used by the decrypt in uif_password_matches, so the two
  // functions pair up.
  des_encrypt_groups(key, out, uif_tag::kPasswordCheckSize / 8);
}

}  // namespace corv
