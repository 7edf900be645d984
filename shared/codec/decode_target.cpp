/*
 * Implements both output forms of DecodeTarget: room gives the decoder a window after the bytes
 * already written, and finish returns them contiguous. The decoder calls room before each step and
 * calls finish once at the end.
 */
#include "shared/codec/decode_target.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace corv {

namespace {
// First allocation of the growing form [bytes]; later ones double.
constexpr size_t kInitialGrowth = size_t{1} << 20;
}  // namespace

bool DecodeTarget::room(size_t used, uint8_t** at, size_t* avail) {
  if (fixed_ != nullptr || growing_ == nullptr) {
    *at = fixed_ + used;
    *avail = capacity_ - used;
    return true;
  }
  // Grows only when the used bytes fill the vector, first to 1 MiB and then doubling, capped at
  // the capacity; a 3 MiB capacity gives sizes of 1, 2 and 3 MiB.
  if (used >= growing_->size() && growing_->size() < capacity_) {
    size_t next = std::max(kInitialGrowth, growing_->size() * 2);
    next = std::min(next, capacity_);
    try {
      growing_->resize(next);
    } catch (const std::bad_alloc&) {
      // Allocation failure becomes a false return instead of an exception.
      return false;
    } catch (const std::length_error&) {
      return false;
    }
  }
  *at = growing_->data() + used;
  *avail = growing_->size() - used;
  return true;
}

uint8_t* DecodeTarget::finish(size_t used) {
  if (growing_ != nullptr) {
    growing_->resize(used);
    return growing_->data();
  }
  return fixed_;
}

}  // namespace corv
