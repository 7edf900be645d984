#pragma once
// The progress callback of the UIF tools: called with the total and the
// processed byte counts of a long pass; nonzero = continue, zero = stop.
#include <cstdint>

namespace corv {

using UifProgressCallback = uint8_t (*)(void* context, uint64_t total, uint64_t done);

}  // namespace corv
