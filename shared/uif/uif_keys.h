#pragma once
// Which ciphers protect a UIF file's payloads, and the cipher state that
// applies them. Only whole 8-byte groups from the start of each payload are
// enciphered; the last (length mod 8) bytes stay plain.
//
//   password flag set          DES, password key          (data and table)
//   key index 0                none
//   methods 0, 1; index 1-16   DES, key of built-in pass phrase k
//   methods 0, 1; index > 16   none
//   method 2, index m != 0     cascade with built-in cascade key (selector mod 16);
//                              data mask 0 when selector = 15, else m;
//                              table mask m when selector = 1, else 255
//
// "Data" covers the stored blocks, "blms" and "blss"; "table" covers "blhr".
#include <cstddef>
#include <cstdint>
#include <memory>

#include "shared/crypto/cascade.h"
#include "shared/crypto/des.h"
#include "shared/uif/uif_status.h"

namespace corv {

enum class UifCipherKind : uint8_t { kNone, kDes, kCascade };

// Plain description of a file's keys; copyable, owns nothing.
struct UifKeySet {
  UifCipherKind kind = UifCipherKind::kNone;
  DesSchedules des{};
  CascadeParams data{};
  CascadeParams table{};
};

// Keys of a file without user password, from the trailer values after the
// version rules (method, key index, key selector).
UifKeySet uif_builtin_keys(uint8_t method, uint8_t key_index, uint8_t key_selector);
// Keys of a password-protected file.
UifKeySet uif_password_keys(const DesSchedules& password);

// Cipher state for one reader or one writer thread. Not shared between threads.
class UifCipher {
 public:
  UifCipher() = default;
  ~UifCipher();
  UifCipher(UifCipher&&) = default;
  UifCipher& operator=(UifCipher&&) = default;
  // kOutOfMemory when a cascade context cannot be allocated.
  [[nodiscard]] static UifStatus create(const UifKeySet& key_set, UifCipher* out);

  bool encrypted() const { return keys_.kind != UifCipherKind::kNone; }
  UifCipherKind kind() const { return keys_.kind; }

  void encrypt_data(uint8_t* payload, size_t length);
  void decrypt_data(uint8_t* payload, size_t length);
  void encrypt_table(uint8_t* payload, size_t length);
  void decrypt_table(uint8_t* payload, size_t length);

  // Frees the table context once the block table is loaded; table calls on a
  // cascade file do nothing afterwards.
  void drop_table_key();

 private:
  UifKeySet keys_;
  CascadeContextPtr data_;
  CascadeContextPtr table_;
};

}  // namespace corv
