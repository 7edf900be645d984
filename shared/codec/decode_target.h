#pragma once
// Where a decoder puts its output: either the caller's fixed buffer, or a
// vector that grows only as decoded bytes actually arrive. The growing form
// serves capacities taken from untrusted headers (a block record, a table
// count): memory then follows the data that is really there, never a number
// read from the file. Both forms stop the decoder at the same capacity, so
// they give the same result for the same input.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corv {

class DecodeTarget {
 public:
  // REQUIRES: `buffer` holds `capacity` bytes.
  DecodeTarget(uint8_t* buffer, size_t capacity) : fixed_(buffer), capacity_(capacity) {}
  // The vector is cleared; it ends holding exactly the decoded bytes.
  DecodeTarget(std::vector<uint8_t>* growing, size_t capacity) : growing_(growing), capacity_(capacity) {
    growing_->clear();
  }

  size_t capacity() const { return capacity_; }

  // Free space after the first `used` bytes, growing the vector when needed.
  // `*avail` is 0 only when the capacity is reached. False when memory runs out.
  bool room(size_t used, uint8_t** at, size_t* avail);

  // The first `used` bytes, contiguous. For the growing form the vector is
  // shrunk to `used`.
  uint8_t* finish(size_t used);

 private:
  uint8_t* fixed_ = nullptr;
  std::vector<uint8_t>* growing_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace corv
