#pragma once
// The compress run's choice of codec and block size, beyond what the dialog
// always asks: method (zlib or LZMA), level and block size. Left at their
// defaults they change nothing in the file written. Also the parsing of the
// option texts that name them ("lzma", "9", "1M"), shared by every front end.
#include <cstdint>
#include <optional>
#include <string_view>

#include "tray/imagelib/uif/uif_write_options.h"

namespace corv::app {

inline constexpr uint32_t kMinBlockSize = 32u << 10;       // [bytes]
inline constexpr uint32_t kMaxBlockSize = 4u << 20;        // [bytes]
inline constexpr uint32_t kDefaultBlockSize = 256u << 10;  // 128 units of 2048 bytes

struct CompressCodecOptions {
  uint8_t method = 0;  // 0 zlib, 1 LZMA86 (never 2: the cascade needs a built-in key)
  int32_t level = -1;  // 1..9, or -1: the method's default
  uint32_t block_size = kDefaultBlockSize;  // [bytes]: a power of two, kMinBlockSize..kMaxBlockSize
};

// "zlib" -> 0, "lzma" -> 1; anything else: none.
std::optional<uint8_t> parse_compress_method(std::string_view text);
// "1" to "9"; anything else: none.
std::optional<int32_t> parse_compress_level(std::string_view text);
// A power of two from 32 KiB to 4 MiB, as plain bytes ("262144") or with a
// binary suffix K or M (either case, optionally followed by "iB" or "B"):
// "256K", "256KiB", "1M", "1m". Anything else, or a size out of range: none.
std::optional<uint32_t> parse_block_size(std::string_view text);

// Method, level and units per block into the writer's options.
// REQUIRES: `codec` holds values the parsers above accept (or the defaults),
// and options->unit_size divides the block size.
void apply_compress_codec(const CompressCodecOptions& codec, UifWriteOptions* options);

}  // namespace corv::app
