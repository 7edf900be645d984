/*
 * Compresses and decompresses UIF payloads by method byte: zlib for method 0, and LZMA86 with the
 * fixed format settings for any other value. Callers size the output with uif_compress_bound
 * before calling uif_compress, and pass a decode capacity to uif_decompress.
 */
#include "shared/uif/payload_codec.h"

#include <algorithm>

#include "shared/codec/lzma86.h"
#include "shared/codec/zlib_codec.h"
#include "shared/uif/trailer.h"

namespace corv {

CodecStatus uif_compress(uint8_t method, int zlib_level, const uint8_t* src, size_t src_len, uint8_t* dst,
                         size_t* dst_len) {
  if (method == kUifMethodZlib) {
    // Level 0 is mapped to kZlibDefaultLevel, because zlib itself reads 0 as store-only; every
    // other level is passed through unchanged.
    return zlib_compress(dst, dst_len, src, src_len, zlib_level == 0 ? kZlibDefaultLevel : zlib_level);
  }
  // Every method other than 0, cascade method 2 included, encodes with the same LZMA86 parameters.
  Lzma86EncodeParams params;
  params.level = kUifLzmaLevel;
  params.dictionary_size = kUifLzmaDictionary;
  params.x86_filter = false;
  return lzma86_encode(dst, dst_len, src, src_len, params);
}

size_t uif_compress_bound(uint8_t method, size_t src_len) {
  return method == kUifMethodZlib ? zlib_compress_bound(src_len) : lzma86_encode_bound(src_len);
}

CodecStatus uif_decompress(uint8_t method, const uint8_t* src, size_t src_len, size_t capacity,
                           std::vector<uint8_t>* out) {
  if (method == kUifMethodZlib) return zlib_uncompress_bounded(out, capacity, src, src_len);
  return lzma86_decode_bounded(out, capacity, src, src_len);
}

}  // namespace corv
