#pragma once
// The LZMA86 format: a 14-byte header followed by a raw LZMA stream.
//
//   offset  size  field
//   0       1     filter flag: 0 none, 1 x86 branch converter applied after decoding
//   1       5     LZMA properties: (pb * 5 + lp) * 9 + lc, then dictionary size (u32 LE)
//   6       8     unpacked size (u64 LE); written by the encoder, never used by the decoder
//   14      ...   LZMA stream (no end marker from our encoder; one is accepted)
//
// The coding itself is done by liblzma's raw LZMA1 coder with the properties
// this module writes and reads. Safe for concurrent use.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/codec/codec_status.h"
#include "shared/records/layout.h"

namespace corv {

namespace lzma86 {
inline constexpr FieldSpec kFilterFlag{0, 1};
inline constexpr FieldSpec kProperties{1, 5};
inline constexpr FieldSpec kUnpackedSize{6, 8};
inline constexpr std::size_t kHeaderSize = 14;
inline constexpr FieldSpec kHeader[] = {kFilterFlag, kProperties, kUnpackedSize};
static_assert(fields_are_contiguous(kHeader, kHeaderSize));
inline constexpr uint8_t kFilterNone = 0;
inline constexpr uint8_t kFilterX86 = 1;
}  // namespace lzma86

struct Lzma86EncodeParams {
  int level = 5;                        // 0..9, liblzma's preset levels
  uint32_t dictionary_size = 1u << 24;  // written into the properties [bytes]
  bool x86_filter = false;
};

// Encodes `src` as LZMA86. In: *dst_len = capacity; out: bytes written.
// kOutputFull when the capacity is below 14 bytes or the stream does not fit.
[[nodiscard]] CodecStatus lzma86_encode(uint8_t* dst, size_t* dst_len, const uint8_t* src, size_t src_len,
                                        const Lzma86EncodeParams& params = {});

// Capacity that always holds the LZMA86 form of `src_len` bytes.
size_t lzma86_encode_bound(size_t src_len);

// Decodes an LZMA86 payload into `dst`. In: *dst_len = capacity, *src_len =
// bytes available; out: bytes written and bytes consumed. Decoding finishes at
// whichever comes first: the end of the input, an end marker, or the capacity.
// Fewer than 14 input bytes give kInputEnd; a filter flag above 1 gives
// kUnsupported with *dst_len = 0. The stored unpacked size is not used.
//
// A stream without an end marker carries no exact end: when the input runs
// out and space is left, the last few bytes written may lie past the size the
// encoder was given. Callers that know the size use only that many bytes.
[[nodiscard]] CodecStatus lzma86_decode(uint8_t* dst, size_t* dst_len, const uint8_t* src, size_t* src_len);

// lzma86_decode with `capacity`, into a vector that grows as output arrives
// (see DecodeTarget). On success `out` holds exactly the bytes written.
[[nodiscard]] CodecStatus lzma86_decode_bounded(std::vector<uint8_t>* out, size_t capacity, const uint8_t* src,
                                                size_t src_len);

}  // namespace corv
