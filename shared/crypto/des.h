#pragma once
// DES (FIPS 46-3) in ECB mode. Each 8-byte group is read as two big-endian
// 32-bit halves in the standard DES byte order and processed in place. The
// parity bit (least significant bit) of every key byte is ignored.
#include <cstddef>
#include <cstdint>

namespace corv {

// Both key schedules, built together from one 8-byte key: 32 encryption subkey
// words, then 32 decryption subkey words (256 bytes). The decryption schedule
// is the encryption schedule with the 16 round keys in reverse order.
struct DesSchedules {
  uint32_t encrypt[32];
  uint32_t decrypt[32];
};
static_assert(sizeof(DesSchedules) == 256);

// Builds both schedules from `key`; parity bits are ignored.
void des_set_key(DesSchedules* schedules, const uint8_t key[8]);

// Enciphers / deciphers `groups` 8-byte groups of `buffer` in place (ECB).
// REQUIRES: buffer holds at least 8 * groups bytes. Bytes after the last whole
// group are never touched.
void des_encrypt_groups(const DesSchedules& schedules, uint8_t* buffer, size_t groups);
void des_decrypt_groups(const DesSchedules& schedules, uint8_t* buffer, size_t groups);

}  // namespace corv
