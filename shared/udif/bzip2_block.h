#pragma once
// One bzip2 stream decoded with libbz2 into a vector that grows as output
// arrives, never beyond `capacity` bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corv {

// True when the stream ends within `capacity` bytes of output; `out` then
// holds exactly the decoded bytes.
bool DecodeBzip2(const uint8_t* src, std::size_t src_len, std::size_t capacity, std::vector<uint8_t>* out);

}  // namespace corv
