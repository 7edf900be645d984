#pragma once
// The output side of a sector read: parts are appended to the caller's buffer
// in order, and a part that does not fit ends the read (the caller then
// reports success with the bytes placed so far).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ondrel::mmc {

class SectorOutput {
 public:
  SectorOutput(uint8_t* buffer, uint32_t capacity) : buffer_(buffer), capacity_(capacity) {}

  bool fits(std::size_t n) const { return n <= std::size_t(capacity_ - used_); }
  // Reserves n bytes and returns where they go. REQUIRES: fits(n).
  uint8_t* take(std::size_t n) {
    uint8_t* at = buffer_ + used_;
    used_ += uint32_t(n);
    return at;
  }
  // False (and nothing written) when the part does not fit.
  bool append(const uint8_t* data, std::size_t n) {
    if (!fits(n)) return false;
    if (n > 0) std::memcpy(take(n), data, n);
    return true;
  }
  bool append_zeros(std::size_t n) {
    if (!fits(n)) return false;
    if (n > 0) std::memset(take(n), 0, n);
    return true;
  }
  uint32_t used() const { return used_; }

 private:
  uint8_t* buffer_;
  uint32_t capacity_;
  uint32_t used_ = 0;
};

}  // namespace ondrel::mmc
