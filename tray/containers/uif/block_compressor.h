#pragma once
// The codec the UIF writer compresses blocks and tag payloads with, by the
// file's method: zlib compress2 at the chosen level (method 0), or the LZMA86
// encoder at the chosen preset with the format's 16 MiB dictionary and the
// x86 filter off (methods 1 and 2). Readers need neither setting: a zlib
// stream and an LZMA stream decode the same way whatever level made them.
// Safe for concurrent use.
#include <cstddef>
#include <cstdint>

#include "shared/codec/codec_status.h"

namespace corv {

// Levels the writer accepts: 1 (fastest) to 9 (smallest), or one of these
// two meaning the method's default: zlib's own (6) for method 0, the
// format's preset 5 for the LZMA methods.
inline constexpr int kUifDefaultLevel = -1;
inline constexpr int kUifDefaultLevelAlso = 0;
inline constexpr int kUifMinLevel = 1;
inline constexpr int kUifMaxLevel = 9;

struct UifCompression {
  uint8_t method = 0;  // 0 zlib, 1 LZMA86, 2 LZMA86 with cascade
  int level = kUifDefaultLevel;
};

// True when `level` is -1, 0 or 1..9.
bool is_valid_uif_level(int level);

// Compresses `src` into `dst`. In: *dst_len = capacity; out: bytes written.
// Any status but kOk (kOutputFull when it does not fit) means: store raw.
[[nodiscard]] CodecStatus compress_uif_payload(const UifCompression& compression, const uint8_t* src,
                                               size_t src_len, uint8_t* dst, size_t* dst_len);

}  // namespace corv
