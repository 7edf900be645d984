// A UIF file as either reader opens it without a password: trailer, tags,
// block table and block decoding with the built-in keys.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz/support/uif_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  corv::fuzz::walk_uif(data, size, std::nullopt);
  return 0;
}
