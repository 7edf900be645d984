/*
 * One-shot zlib compression goes straight to compress2, while both decoders share inflate_into,
 * which drives inflate into a DecodeTarget that is either the caller's fixed buffer or a vector
 * growing up to a capacity. Each round refills the input in pieces of at most UINT_MAX bytes, asks
 * the target for room past the bytes already written, and runs inflate on that room. The loop ends
 * on stream end, on an error, or when output would pass the capacity, and from_zlib then turns the
 * zlib code into a CodecStatus.
 */
#include "shared/codec/zlib_codec.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "shared/codec/decode_target.h"

namespace corv {

namespace {

// zlib counts in uInt (32 bits); larger buffers are fed in pieces of this size.
constexpr size_t kMaxPiece = UINT_MAX;

// Z_BUF_ERROR reaches this only as "output beyond the capacity": inflate_into rewrites a stall on
// exhausted input to Z_DATA_ERROR first, so a truncated stream comes out as kCorruptData.
CodecStatus from_zlib(int code) {
  switch (code) {
    case Z_OK:
    case Z_STREAM_END: return CodecStatus::kOk;
    case Z_MEM_ERROR: return CodecStatus::kOutOfMemory;
    case Z_BUF_ERROR: return CodecStatus::kOutputFull;
    case Z_STREAM_ERROR: return CodecStatus::kBadParameter;
    default: return CodecStatus::kCorruptData;
  }
}

CodecStatus inflate_into(DecodeTarget& target, size_t* produced, const uint8_t* src, size_t src_len) {
  *produced = 0;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return CodecStatus::kOutOfMemory;
  size_t in_left = src_len;
  size_t used = 0;
  int code = Z_OK;
  for (;;) {
    if (stream.avail_in == 0 && in_left > 0) {
      stream.next_in = const_cast<Bytef*>(src + (src_len - in_left));
      stream.avail_in = static_cast<uInt>(std::min(in_left, kMaxPiece));
      in_left -= stream.avail_in;
    }
    uint8_t* at = nullptr;
    size_t avail = 0;
    // False from the target, given the bytes already written, means no more room can be had,
    // reported as out of memory.
    if (!target.room(used, &at, &avail)) {
      code = Z_MEM_ERROR;
      break;
    }
    // At the capacity, one probe byte tells "stream ends here" from "more
    // output than fits".
    const bool probing = avail == 0;
    uint8_t probe = 0;
    stream.next_out = probing ? &probe : at;
    stream.avail_out = probing ? 1 : static_cast<uInt>(std::min(avail, kMaxPiece));
    const uInt offered = stream.avail_out;
    code = inflate(&stream, Z_NO_FLUSH);
    // The probe byte is never counted, so `used` never exceeds the capacity.
    if (!probing) used += offered - stream.avail_out;
    // If inflate filled the probe, the stream still had output past the capacity, so this is
    // kOutputFull rather than success.
    if (probing && stream.avail_out == 0) {
      code = Z_BUF_ERROR;  // a byte beyond the capacity
      break;
    }
    if (code == Z_STREAM_END) break;
    if (code == Z_BUF_ERROR) {
      // No progress: the input ran out before the stream ended, unless only
      // this piece of a very large input was used up.
      if (stream.avail_in == 0 && in_left > 0) continue;
      code = Z_DATA_ERROR;
      break;
    }
    if (code != Z_OK) break;
  }
  inflateEnd(&stream);
  *produced = used;
  if (code == Z_NEED_DICT) return CodecStatus::kCorruptData;
  return from_zlib(code);
}

}  // namespace

CodecStatus zlib_compress(uint8_t* dst, size_t* dst_len, const uint8_t* src, size_t src_len, int level) {
  // out_len enters as the capacity; compress2 reports Z_BUF_ERROR when the result does not fit,
  // which becomes kOutputFull.
  uLongf out_len = *dst_len;
  const int code = compress2(dst, &out_len, src, src_len, level);
  if (code != Z_OK) return from_zlib(code);
  *dst_len = out_len;
  return CodecStatus::kOk;
}

size_t zlib_compress_bound(size_t src_len) { return compressBound(src_len); }

CodecStatus zlib_uncompress(uint8_t* dst, size_t* dst_len, const uint8_t* src, size_t src_len) {
  DecodeTarget target(dst, *dst_len);
  size_t produced = 0;
  const CodecStatus status = inflate_into(target, &produced, src, src_len);
  // On failure *dst_len keeps the capacity the caller passed in.
  if (status == CodecStatus::kOk) *dst_len = produced;
  return status;
}

CodecStatus zlib_uncompress_bounded(std::vector<uint8_t>* out, size_t capacity, const uint8_t* src,
                                    size_t src_len) {
  DecodeTarget target(out, capacity);
  size_t produced = 0;
  const CodecStatus status = inflate_into(target, &produced, src, src_len);
  // On failure finish is given 0 rather than the partial count.
  target.finish(status == CodecStatus::kOk ? produced : 0);
  return status;
}

}  // namespace corv
