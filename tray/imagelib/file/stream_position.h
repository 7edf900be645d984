#pragma once
// Position arithmetic shared by the streams of the image library.
#include <cstdint>
#include <limits>

namespace corv {

// Origins of Seek, shared by every stream of the image library.
inline constexpr int kSeekStart = 0;
inline constexpr int kSeekCurrent = 1;
inline constexpr int kSeekEnd = 2;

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

// The seek rule of streams whose end is known: origin kSeekStart absolute,
// kSeekCurrent from *position, kSeekEnd from `end`. Returns 1 for an unknown
// origin, else 0; a target outside 0..INT64_MAX leaves *position unchanged.
inline int SeekStream(int64_t offset, int origin, uint64_t end, int64_t* position) {
  int64_t base;
  switch (origin) {
    case kSeekStart: base = 0; break;
    case kSeekCurrent: base = *position; break;
    case kSeekEnd: base = int64_t(end); break;
    default: return 1;
  }
  OffsetPosition(base, offset, position);
  return 0;
}

}  // namespace corv
