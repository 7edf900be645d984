/*
 * Chooses the codec for a UIF payload by method and maps both default-level values to that codec's
 * default level.
 */
#include "tray/containers/uif/block_compressor.h"

#include "shared/codec/lzma86.h"
#include "shared/codec/zlib_codec.h"
#include "shared/uif/payload_codec.h"
#include "shared/uif/trailer.h"

namespace corv {

bool is_valid_uif_level(int level) {
  return level == kUifDefaultLevel || level == kUifDefaultLevelAlso ||
         (level >= kUifMinLevel && level <= kUifMaxLevel);
}

CodecStatus compress_uif_payload(const UifCompression& compression, const uint8_t* src, size_t src_len, uint8_t* dst,
                                 size_t* dst_len) {
  const bool default_level = compression.level == kUifDefaultLevel || compression.level == kUifDefaultLevelAlso;
  // Only method 0 takes zlib; every other method value goes to the LZMA86 encoder.
  if (compression.method == kUifMethodZlib) {
    return zlib_compress(dst, dst_len, src, src_len, default_level ? kZlibDefaultLevel : compression.level);
  }
  Lzma86EncodeParams params;
  params.level = default_level ? kUifLzmaLevel : compression.level;
  params.dictionary_size = kUifLzmaDictionary;
  params.x86_filter = false;
  return lzma86_encode(dst, dst_len, src, src_len, params);
}

}  // namespace corv
