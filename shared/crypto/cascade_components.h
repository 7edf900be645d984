#pragma once
// How the cascade keys each component from the shared 32-byte key and applies
// it to a payload of whole 8-byte groups (internal to the cipher code).
#include <cstddef>
#include <cstdint>

#include "shared/crypto/cascade_context.h"

namespace corv::cascade_components {

enum class Direction { kEncrypt, kDecrypt };

struct Component {
  uint32_t bit;
  void (*set_key)(CascadeContext& ctx, const uint8_t (&key)[32]);
  // Changes only the first 8 * groups bytes of `buffer`.
  void (*apply)(CascadeContext& ctx, uint8_t* buffer, size_t groups, Direction direction);
};

// The eight components in encryption order: 0x02, 0x04, 0x08, 0x10, 0x20,
// 0x40, 0x80, 0x01. Decryption walks the table backwards.
extern const Component kEncryptionOrder[8];

}  // namespace corv::cascade_components
