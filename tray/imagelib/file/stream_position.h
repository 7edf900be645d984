#pragma once
// Position arithmetic shared by the streams of the image library.
#include <cstdint>
#include <limits>

namespace corv {

// base + offset into *target when the sum is a valid position (0 <= sum <=
// INT64_MAX); false otherwise, leaving *target unchanged.
inline bool OffsetPosition(int64_t base, int64_t offset, int64_t* target) {
  if (base < 0) return false;
  if (offset < 0) {
    if (offset == std::numeric_limits<int64_t>::min() || base < -offset) return false;
  } else if (base > std::numeric_limits<int64_t>::max() - offset) {
    return false;
  }
  *target = base + offset;
  return true;
}

}  // namespace corv
