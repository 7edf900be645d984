#pragma once
// The zlib stream format (RFC 1950) as the containers call it: one-shot
// compress2 / uncompress with the caller's output capacity. Safe for
// concurrent use (no shared state).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/codec/codec_status.h"

namespace corv {

// zlib's own default level (Z_DEFAULT_COMPRESSION).
inline constexpr int kZlibDefaultLevel = -1;

// Compresses `src` at `level` (-1..9) into `dst`. In: *dst_len = capacity;
// out: bytes written. kOutputFull when the stream does not fit.
[[nodiscard]] CodecStatus zlib_compress(uint8_t* dst, size_t* dst_len, const uint8_t* src, size_t src_len,
                                        int level);

// Capacity that always holds the compressed form of `src_len` bytes.
size_t zlib_compress_bound(size_t src_len);

// Decodes one complete zlib stream from `src` into `dst`. In: *dst_len =
// capacity; out: bytes written. kOutputFull when the decoded data is larger
// than the capacity, kCorruptData when the stream is malformed or ends early.
[[nodiscard]] CodecStatus zlib_uncompress(uint8_t* dst, size_t* dst_len, const uint8_t* src, size_t src_len);

// zlib_uncompress with `capacity`, into a vector that grows as output arrives
// (see DecodeTarget). On success `out` holds exactly the decoded bytes.
[[nodiscard]] CodecStatus zlib_uncompress_bounded(std::vector<uint8_t>* out, size_t capacity, const uint8_t* src,
                                                  size_t src_len);

}  // namespace corv
