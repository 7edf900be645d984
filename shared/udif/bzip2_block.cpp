/*
 * Decompresses one bzip2 stream with libbz2 into a buffer grown by at most 1 MiB at a time, up to
 * one byte past `capacity`. The loop stops on the stream's end, a libbz2 error, input used up with
 * output room left, or no room left to grow; only a stream end within `capacity` counts as
 * success.
 */
#include "shared/udif/bzip2_block.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>

namespace corv {

bool DecodeBzip2(const uint8_t* src, std::size_t src_len, std::size_t capacity, std::vector<uint8_t>* out) {
  out->clear();
  // libbz2 counts bytes in unsigned ints, so larger lengths are refused rather than cut.
  if (src_len > UINT_MAX || capacity > UINT_MAX) return false;
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return false;
  stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(src));
  stream.avail_in = static_cast<unsigned>(src_len);
  std::size_t used = 0;
  int code = BZ_OK;
  constexpr std::size_t kStep = 1u << 20;
  while (code == BZ_OK) {
    if (used == out->size()) {
      // One byte past the capacity tells "ends here" from "too large".
      const std::size_t grow = std::min(kStep, capacity + 1 - used);
      if (grow == 0) break;
      out->resize(used + grow);
    }
    stream.next_out = reinterpret_cast<char*>(out->data() + used);
    stream.avail_out = static_cast<unsigned>(out->size() - used);
    const unsigned offered = stream.avail_out;
    code = BZ2_bzDecompress(&stream);
    used += offered - stream.avail_out;
    if (code == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      code = BZ_UNEXPECTED_EOF;  // input used up before the stream's end
    }
  }
  BZ2_bzDecompressEnd(&stream);
  // Trims to the bytes written, on failure as well.
  out->resize(used);
  return code == BZ_STREAM_END && used <= capacity;
}

}  // namespace corv
