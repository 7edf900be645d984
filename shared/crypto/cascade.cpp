/*
 * Drives the cascade through the kEncryptionOrder table. Init keys each component whose bit is set
 * in the mask. Encryption walks the table front to back and decryption back to front, each
 * skipping components whose bit is clear. A context must be initialised before it is used, and
 * after destroy it may be initialised again.
 */
#include "shared/crypto/cascade.h"

#include <iterator>
#include <new>

#include "shared/crypto/cascade_components.h"
#include "shared/crypto/cascade_context.h"
#include "shared/crypto/secure_clear.h"

namespace corv {

using cascade_components::Direction;
using cascade_components::kEncryptionOrder;

CascadeContext* cascade_create() {
  return new (std::nothrow) CascadeContext();  // value-initialised: all zero, mask 0
}

void cascade_init(CascadeContext* ctx, const CascadeParams& params) {
  // Clearing first ensures that components left out of a new mask hold no key state from an
  // earlier init.
  secure_clear(ctx, sizeof *ctx);
  ctx->mask = params.mask;
  for (const auto& component : kEncryptionOrder) {
    if (params.mask & component.bit) component.set_key(*ctx, params.key);
  }
}

void cascade_encrypt(CascadeContext* ctx, uint8_t* buffer, size_t groups) {
  for (const auto& component : kEncryptionOrder) {
    if (ctx->mask & component.bit) component.apply(*ctx, buffer, groups, Direction::kEncrypt);
  }
}

void cascade_decrypt(CascadeContext* ctx, uint8_t* buffer, size_t groups) {
  // The test i-- > 0 visits 7 down to 0 and stops before the unsigned index wraps.
  for (size_t i = std::size(kEncryptionOrder); i-- > 0;) {
    const auto& component = kEncryptionOrder[i];
    if (ctx->mask & component.bit) component.apply(*ctx, buffer, groups, Direction::kDecrypt);
  }
}

void cascade_destroy(CascadeContext* ctx) {
  // Every component's state lives inside the context (the RC5 key table
  // included), so releasing it means wiping it; the mask becomes 0.
  secure_clear(ctx, sizeof *ctx);
}

void cascade_free(CascadeContext* ctx) {
  if (ctx == nullptr) return;
  cascade_destroy(ctx);
  delete ctx;
}

}  // namespace corv
