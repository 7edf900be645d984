#pragma once
// Reading whole streams of image objects in tests.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tray/imagelib/file/zell_file.h"

namespace corv::testing {

// Reads the stream from its position to the end in pieces of `piece` bytes.
inline std::vector<uint8_t> read_stream(ZellFile& image, std::size_t piece = 5000) {
  std::vector<uint8_t> out, buf(piece);
  for (;;) {
    const std::size_t n = image.Read(buf.data(), buf.size());
    out.insert(out.end(), buf.begin(), buf.begin() + long(n));
    if (n < buf.size()) return out;
  }
}

inline std::vector<uint8_t> slice(const std::vector<uint8_t>& v, std::size_t at, std::size_t n) {
  return std::vector<uint8_t>(v.begin() + long(at), v.begin() + long(at + n));
}

}  // namespace corv::testing
