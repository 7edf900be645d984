/*
 * Builds the key set for a file and wraps it in UifCipher, which enciphers and deciphers whole
 * 8-byte groups of payloads. A key set comes either from built-in phrases and cascade keys chosen
 * by method, index and selector, or from a password's DES schedules. UifCipher::create turns a
 * cascade key set into separate data and table contexts and then clears the cascade keys from its
 * own copy. The DES schedules stay until the cipher is destroyed.
 */
#include "shared/uif/uif_keys.h"

#include <cstring>

#include "shared/crypto/secure_clear.h"
#include "shared/uif/builtin_keys.h"
#include "shared/uif/key_derivation.h"
#include "shared/uif/trailer.h"

namespace corv {

namespace {

constexpr uint8_t kLastBuiltinPassPhrase = 16;
// Key selectors that change the cascade masks.
constexpr uint8_t kSelectorTableUsesIndex = 1;
constexpr uint8_t kSelectorDataUnciphered = 15;
constexpr uint32_t kAllCascadeComponents = 0xFF;
constexpr size_t kGroupSize = 8;

}  // namespace

UifKeySet uif_builtin_keys(uint8_t method, uint8_t key_index, uint8_t key_selector) {
  UifKeySet key_set;
  // Key index 0 returns the default-constructed key set unchanged.
  if (key_index == 0) return key_set;
  if (method != kUifMethodLzma86Cascade) {
    // For the DES methods an index above 16 has no built-in phrase, so the default set is
    // returned.
    if (key_index > kLastBuiltinPassPhrase) return key_set;
    key_set.kind = UifCipherKind::kDes;
    key_set.des = des_schedules_for_phrase(builtin_pass_phrase(key_index));
    return key_set;
  }
  key_set.kind = UifCipherKind::kCascade;
  const uint8_t* key = builtin_cascade_key(key_selector);
  // Selector 15 sets the data mask to 0; any other selector uses the key index as the data mask.
  key_set.data.mask = key_selector == kSelectorDataUnciphered ? 0 : key_index;
  // Selector 1 limits the table mask to the key index; every other selector sets all components
  // with 0xFF.
  key_set.table.mask = key_selector == kSelectorTableUsesIndex ? key_index : kAllCascadeComponents;
  // Both contexts start from the same cascade key bytes and differ only in their masks.
  std::memcpy(key_set.data.key, key, kCascadeKeySize);
  std::memcpy(key_set.table.key, key, kCascadeKeySize);
  return key_set;
}

UifKeySet uif_password_keys(const DesSchedules& password) {
  UifKeySet key_set;
  key_set.kind = UifCipherKind::kDes;
  key_set.des = password;
  return key_set;
}

UifStatus UifCipher::create(const UifKeySet& key_set, UifCipher* out) {
  UifCipher cipher;
  cipher.keys_ = key_set;
  if (key_set.kind == UifCipherKind::kCascade) {
    cipher.data_.reset(cascade_create());
    cipher.table_.reset(cascade_create());
    // If either context cannot be allocated, out-of-memory is returned and *out is left untouched.
    if (!cipher.data_ || !cipher.table_) return UifStatus::kOutOfMemory;
    cascade_init(cipher.data_.get(), key_set.data);
    cascade_init(cipher.table_.get(), key_set.table);
  }
  // The copy kept inside needs no cascade key any more: the contexts hold it.
  secure_clear(&cipher.keys_.data.key, sizeof cipher.keys_.data.key);
  secure_clear(&cipher.keys_.table.key, sizeof cipher.keys_.table.key);
  *out = std::move(cipher);
  return UifStatus::kOk;
}

// The DES schedules are wiped when the cipher is destroyed.
UifCipher::~UifCipher() { secure_clear(&keys_.des, sizeof keys_.des); }

void UifCipher::encrypt_data(uint8_t* payload, size_t length) {
  // Only whole groups are processed; for example, 100 bytes are 12 groups, and the last 4 bytes
  // stay as they are.
  const size_t groups = length / kGroupSize;
  if (keys_.kind == UifCipherKind::kDes) des_encrypt_groups(keys_.des, payload, groups);
  if (keys_.kind == UifCipherKind::kCascade) cascade_encrypt(data_.get(), payload, groups);
}

void UifCipher::decrypt_data(uint8_t* payload, size_t length) {
  const size_t groups = length / kGroupSize;
  if (keys_.kind == UifCipherKind::kDes) des_decrypt_groups(keys_.des, payload, groups);
  if (keys_.kind == UifCipherKind::kCascade) cascade_decrypt(data_.get(), payload, groups);
}

void UifCipher::encrypt_table(uint8_t* payload, size_t length) {
  const size_t groups = length / kGroupSize;
  if (keys_.kind == UifCipherKind::kDes) des_encrypt_groups(keys_.des, payload, groups);
  // After drop_table_key the table context is null, so the cascade table calls do nothing; DES is
  // unaffected.
  if (keys_.kind == UifCipherKind::kCascade && table_) cascade_encrypt(table_.get(), payload, groups);
}

void UifCipher::decrypt_table(uint8_t* payload, size_t length) {
  const size_t groups = length / kGroupSize;
  if (keys_.kind == UifCipherKind::kDes) des_decrypt_groups(keys_.des, payload, groups);
  if (keys_.kind == UifCipherKind::kCascade && table_) cascade_decrypt(table_.get(), payload, groups);
}

// After this call, cascade table payloads can no longer be enciphered or deciphered by this
// cipher.
void UifCipher::drop_table_key() { table_.reset(); }

}  // namespace corv
