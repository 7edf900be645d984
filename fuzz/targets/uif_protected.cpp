// A UIF file opened with a password: the password check tag, then the block
// table and blocks deciphered with the password key. The seeds are protected
// with the password given here.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/uif_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  corv::fuzz::walk_uif(data, size, "fuzz-password");
  return 0;
}
