#pragma once
// The codec of a UIF file, chosen by its method (after the version rules):
// method 0 zlib, methods 1 and 2 LZMA86. Used for blocks and for the
// compressed "blhr", "blms" and "blss" payloads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/codec/codec_status.h"

namespace corv {

// The LZMA86 settings of the format: level 5, 16 MiB dictionary, no x86 filter.
inline constexpr int kUifLzmaLevel = 5;
inline constexpr uint32_t kUifLzmaDictionary = 16777216;

// Compresses `src` into `dst`. In: *dst_len = capacity; out: bytes written.
// `zlib_level` applies to method 0 only; -1 and 0 both mean zlib's default.
[[nodiscard]] CodecStatus uif_compress(uint8_t method, int zlib_level, const uint8_t* src, size_t src_len,
                                       uint8_t* dst, size_t* dst_len);

// Capacity that always holds the compressed form of `src_len` bytes.
size_t uif_compress_bound(uint8_t method, size_t src_len);

// Decodes a compressed payload into at most `capacity` bytes; `out` grows
// with the decoded data (the capacity may come from an untrusted field).
[[nodiscard]] CodecStatus uif_decompress(uint8_t method, const uint8_t* src, size_t src_len, size_t capacity,
                                         std::vector<uint8_t>* out);

}  // namespace corv
