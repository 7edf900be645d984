#pragma once
// Takes typed values off the front of a fuzzer's input; once the input is
// used up every value reads as zero, so a target never reads past it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace corv::fuzz {

class InputReader {
 public:
  InputReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  uint8_t u8() { return at_end() ? 0 : data_[used_++]; }
  uint16_t u16() { return uint16_t(u8() | (uint16_t(u8()) << 8)); }
  uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
  bool flag() { return (u8() & 1) != 0; }
  // Up to `n` bytes (fewer at the end of the input).
  std::span<const uint8_t> bytes(std::size_t n) {
    const std::size_t take = std::min(n, size_ - used_);
    std::span<const uint8_t> s(data_ + used_, take);
    used_ += take;
    return s;
  }
  std::span<const uint8_t> rest() { return bytes(size_ - used_); }
  bool at_end() const { return used_ >= size_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

}  // namespace corv::fuzz
