#pragma once
// Blowfish's initial P-array and S-boxes (hexadecimal digits of pi).
#include <cstdint>

namespace corv {

extern const uint32_t kBlowfishPiP[18];
extern const uint32_t kBlowfishPiS[4][256];

}  // namespace corv
