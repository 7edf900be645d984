#pragma once
// The cascade: the system's own composition of eight ciphers, each selected by
// one bit of an 8-bit mask, all keyed from the start of one 32-byte key.
//
//   bit   component                          unit of work
//   0x01  3-Way (with an extra whitening)    12-byte blocks: floor(8 * groups / 12)
//   0x02  A5/1-structure keystream + pad     bytes: 8 * groups
//   0x04  Blowfish (modified round)          8-byte groups
//   0x08  GOST 28147-89, 28 rounds           8-byte groups
//   0x10  IDEA (subkeys XOR a constant)      8-byte groups
//   0x20  LOKI91                             8-byte groups
//   0x40  RC5-32/10 (half-rounds XOR const)  8-byte groups
//   0x80  SEAL 3.0 keystream                 32-bit words: 2 * groups
//
// Encryption applies the selected components in the order 0x02, 0x04, 0x08,
// 0x10, 0x20, 0x40, 0x80, 0x01; decryption in the reverse order, each in its
// decryption direction, so decrypt(encrypt(x)) == x for every mask. The two
// keystream components (0x02, 0x80) restart from their key at every call.
// Only bytes within the first 8 * groups bytes of a buffer are changed.
//
// A context is not shared between threads.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace corv {

struct CascadeParams {
  uint32_t mask;    // only the low 8 bits select components
  uint8_t key[32];  // every component takes its key bytes from the start
};

class CascadeContext;  // opaque; holds the mask and the state of each selected component

// Allocates a cleared context (mask 0); nullptr when memory runs out.
CascadeContext* cascade_create();

// Clears the context, stores the mask and keys each selected component.
void cascade_init(CascadeContext* ctx, const CascadeParams& params);

// REQUIRES: buffer holds at least 8 * groups bytes.
void cascade_encrypt(CascadeContext* ctx, uint8_t* buffer, size_t groups);  // order 0x02,0x04,...,0x80,0x01
void cascade_decrypt(CascadeContext* ctx, uint8_t* buffer, size_t groups);  // order 0x01,0x80,...,0x02

// Wipes every component's state (all of it, the RC5 key table included, lives
// inside the context) and sets the mask to 0; the context may be initialised
// again.
void cascade_destroy(CascadeContext* ctx);

// cascade_destroy, then frees the object. Accepts nullptr.
void cascade_free(CascadeContext* ctx);

// Owning handle: frees (and so wipes) the context when it goes out of scope.
struct CascadeContextFree {
  void operator()(CascadeContext* ctx) const { cascade_free(ctx); }
};
using CascadeContextPtr = std::unique_ptr<CascadeContext, CascadeContextFree>;

}  // namespace corv
