#pragma once
// The cascade context's layout (internal to the cipher code): the mask and the
// keyed state of every component. Components whose mask bit is clear stay
// zero. The context is plain data, so clearing it is clearing its bytes.
#include <cstdint>
#include <type_traits>

#include "shared/crypto/cascade.h"
#include "shared/crypto/components/blowfish.h"
#include "shared/crypto/components/gost.h"
#include "shared/crypto/components/idea.h"
#include "shared/crypto/components/loki91.h"
#include "shared/crypto/components/rc5.h"
#include "shared/crypto/components/seal.h"
#include "shared/crypto/components/three_way.h"

namespace corv {

class CascadeContext {
 public:
  uint32_t mask;
  ThreeWayState three_way;  // 0x01
  uint8_t lfsr_key[8];      // 0x02
  BlowfishState blowfish;   // 0x04
  GostState gost;           // 0x08
  IdeaState idea;           // 0x10
  Loki91State loki91;       // 0x20
  Rc5State rc5;             // 0x40
  SealTables seal;          // 0x80
  // Scratch for one SEAL index of keystream; refilled at every call.
  uint32_t seal_keystream[kSealWordsPerIndex];
};

static_assert(std::is_trivially_copyable_v<CascadeContext> && std::is_standard_layout_v<CascadeContext>);
// Both programs budget 14000 bytes for a cascade context.
static_assert(sizeof(CascadeContext) <= 14000);

}  // namespace corv
