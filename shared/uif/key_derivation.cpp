/*
 * Derives a DES key from a pass phrase by summing its padded 32-byte buffer as four words, then
 * builds both DES schedules from that key and wipes the intermediate buffers.
 */
#include "shared/uif/key_derivation.h"

#include <cstring>

#include "shared/crypto/secure_clear.h"
#include "shared/records/endian.h"

namespace corv {

void pass_phrase_to_des_key(std::string_view phrase, uint8_t key[kDesKeySize]) {
  uint8_t buffer[kPassPhraseBufferSize] = {};
  std::memcpy(buffer, phrase.data(), phrase.size() < sizeof buffer ? phrase.size() : sizeof buffer);
  uint64_t sum = 0;
  // Example: "abc" fills only part of the first word, so the key is those three bytes followed by
  // five zero bytes.
  for (size_t word = 0; word < 4; ++word) sum += load_le64(buffer + 8 * word);
  store_le64(key, sum);
  secure_clear(buffer, sizeof buffer);
}

DesSchedules des_schedules_for_phrase(std::string_view phrase) {
  uint8_t key[kDesKeySize];
  pass_phrase_to_des_key(phrase, key);
  DesSchedules schedules;
  des_set_key(&schedules, key);
  secure_clear(key, sizeof key);
  return schedules;
}

}  // namespace corv
