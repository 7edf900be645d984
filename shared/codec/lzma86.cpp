#include "shared/codec/lzma86.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "shared/codec/decode_target.h"
#include "shared/codec/x86_branch_converter.h"
#include "shared/records/endian.h"

namespace corv {

namespace {

// liblzma's smallest dictionary [bytes].
constexpr uint32_t kMinDictionary = 4096;
// Largest properties byte: lc 8, lp 4, pb 4.
constexpr uint8_t kMaxPropertiesByte = (4 * 5 + 4) * 9 + 8;

uint8_t properties_byte(const lzma_options_lzma& o) {
  return static_cast<uint8_t>((o.pb * 5 + o.lp) * 9 + o.lc);
}

CodecStatus from_lzma(lzma_ret code) {
  switch (code) {
    case LZMA_OK:
    case LZMA_STREAM_END: return CodecStatus::kOk;
    case LZMA_MEM_ERROR: return CodecStatus::kOutOfMemory;
    case LZMA_OPTIONS_ERROR: return CodecStatus::kUnsupported;
    case LZMA_BUF_ERROR: return CodecStatus::kOutputFull;
    case LZMA_PROG_ERROR: return CodecStatus::kBadParameter;
    default: return CodecStatus::kCorruptData;
  }
}

// The smallest power of two, at least liblzma's minimum, that holds `n`.
uint32_t dictionary_for(size_t n, uint32_t limit) {
  uint64_t size = kMinDictionary;
  while (size < n && size < limit) size <<= 1;
  return static_cast<uint32_t>(std::min<uint64_t>(size, limit));
}

// Encodes `src` as a raw LZMA stream without end marker into dst.
CodecStatus encode_stream(uint8_t* dst, size_t* dst_len, const uint8_t* src, size_t src_len,
                          lzma_options_lzma options) {
  // The properties announce the full dictionary; encoding with one just large
  // enough for this input finds the same matches (no distance can exceed the
  // input) and spares allocating and clearing the match finder of a 16 MiB one.
  options.dict_size = dictionary_for(src_len, options.dict_size);
  options.ext_flags = 0;  // no end marker: the header carries the size
  lzma_set_ext_size(options, src_len);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret code = lzma_raw_encoder(&stream, filters);
  if (code != LZMA_OK) return from_lzma(code);
  stream.next_in = src;
  stream.avail_in = src_len;
  stream.next_out = dst;
  stream.avail_out = *dst_len;
  code = lzma_code(&stream, LZMA_FINISH);
  while (code == LZMA_OK && stream.avail_out > 0) code = lzma_code(&stream, LZMA_FINISH);
  const size_t written = *dst_len - stream.avail_out;
  lzma_end(&stream);
  if (code == LZMA_OK) return CodecStatus::kOutputFull;  // stopped with the output full
  if (code != LZMA_STREAM_END) return from_lzma(code);
  *dst_len = written;
  return CodecStatus::kOk;
}

// Decodes the raw LZMA stream after the header. Finishes at an end marker,
// at the end of the input, or when the capacity is reached.
CodecStatus decode_stream(DecodeTarget& target, size_t* produced, size_t* consumed, const uint8_t* props,
                          const uint8_t* src, size_t src_len) {
  *produced = 0;
  *consumed = 0;
  uint8_t packed = props[0];
  if (packed > kMaxPropertiesByte) return CodecStatus::kUnsupported;
  lzma_options_lzma options{};
  options.lc = packed % 9;
  packed /= 9;
  options.lp = packed % 5;
  options.pb = packed / 5;
  // liblzma decodes LZMA1 only with lc + lp <= 4 (every common encoder's choice).
  if (options.lc + options.lp > LZMA_LCLP_MAX) return CodecStatus::kUnsupported;
  // No distance can reach before the start of the output, so a dictionary as
  // large as the capacity decodes exactly like the announced one.
  const uint32_t announced = std::max(load_le32(props + 1), kMinDictionary);
  options.dict_size = dictionary_for(target.capacity(), announced);

  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret code = lzma_raw_decoder(&stream, filters);
  if (code != LZMA_OK) return from_lzma(code);
  stream.next_in = src;
  stream.avail_in = src_len;
  size_t used = 0;
  CodecStatus status = CodecStatus::kOk;
  for (;;) {
    uint8_t* at = nullptr;
    size_t avail = 0;
    if (!target.room(used, &at, &avail)) {
      status = CodecStatus::kOutOfMemory;
      break;
    }
    if (avail == 0) break;  // capacity reached
    stream.next_out = at;
    stream.avail_out = avail;
    const size_t input_before = stream.avail_in;
    code = lzma_code(&stream, LZMA_RUN);
    const size_t written = avail - stream.avail_out;
    used += written;
    if (code == LZMA_STREAM_END) break;
    if (code == LZMA_BUF_ERROR) break;  // no progress possible: input ended
    if (code != LZMA_OK) {
      status = from_lzma(code);
      break;
    }
    if (stream.avail_in == 0 && written == 0 && input_before == 0) break;  // input ended
  }
  *consumed = src_len - stream.avail_in;
  lzma_end(&stream);
  *produced = used;
  return status;
}

CodecStatus decode_payload(DecodeTarget& target, size_t* produced, const uint8_t* src, size_t* src_len) {
  *produced = 0;
  if (*src_len < lzma86::kHeaderSize) return CodecStatus::kInputEnd;
  const uint8_t filter = src[lzma86::kFilterFlag.offset];
  if (filter > lzma86::kFilterX86) return CodecStatus::kUnsupported;
  size_t consumed = 0;
  const CodecStatus status = decode_stream(target, produced, &consumed, src + lzma86::kProperties.offset,
                                           src + lzma86::kHeaderSize, *src_len - lzma86::kHeaderSize);
  *src_len = consumed + lzma86::kHeaderSize;
  if (status != CodecStatus::kOk) return status;
  uint8_t* out = target.finish(*produced);
  if (filter == lzma86::kFilterX86) {
    X86ConverterState state;
    x86_convert(out, *produced, 0, &state, /*encoding=*/false);
  }
  return CodecStatus::kOk;
}

}  // namespace

CodecStatus lzma86_encode(uint8_t* dst, size_t* dst_len, const uint8_t* src, size_t src_len,
                          const Lzma86EncodeParams& params) {
  if (*dst_len < lzma86::kHeaderSize) return CodecStatus::kOutputFull;
  if (params.level < 0 || params.level > 9) return CodecStatus::kBadParameter;
  lzma_options_lzma options{};
  if (lzma_lzma_preset(&options, static_cast<uint32_t>(params.level))) return CodecStatus::kBadParameter;
  options.dict_size = std::max(params.dictionary_size, kMinDictionary);

  std::vector<uint8_t> filtered;
  const uint8_t* input = src;
  if (params.x86_filter) {
    try {
      filtered.assign(src, src + src_len);
    } catch (const std::bad_alloc&) {
      return CodecStatus::kOutOfMemory;
    }
    X86ConverterState state;
    x86_convert(filtered.data(), filtered.size(), 0, &state, /*encoding=*/true);
    input = filtered.data();
  }

  dst[lzma86::kFilterFlag.offset] = params.x86_filter ? lzma86::kFilterX86 : lzma86::kFilterNone;
  dst[lzma86::kProperties.offset] = properties_byte(options);
  store_le32(dst + lzma86::kProperties.offset + 1, options.dict_size);
  store_le64(dst + lzma86::kUnpackedSize.offset, src_len);
  size_t stream_len = *dst_len - lzma86::kHeaderSize;
  const CodecStatus status = encode_stream(dst + lzma86::kHeaderSize, &stream_len, input, src_len, options);
  if (status != CodecStatus::kOk) return status;
  *dst_len = lzma86::kHeaderSize + stream_len;
  return CodecStatus::kOk;
}

size_t lzma86_encode_bound(size_t src_len) {
  // liblzma's own worst case for raw data, plus our header.
  return lzma86::kHeaderSize + src_len + src_len / 3 + 128;
}

CodecStatus lzma86_decode(uint8_t* dst, size_t* dst_len, const uint8_t* src, size_t* src_len) {
  DecodeTarget target(dst, *dst_len);
  size_t produced = 0;
  const CodecStatus status = decode_payload(target, &produced, src, src_len);
  *dst_len = status == CodecStatus::kOk ? produced : 0;
  return status;
}

CodecStatus lzma86_decode_bounded(std::vector<uint8_t>* out, size_t capacity, const uint8_t* src,
                                  size_t src_len) {
  DecodeTarget target(out, capacity);
  size_t produced = 0;
  const CodecStatus status = decode_payload(target, &produced, src, &src_len);
  if (status != CodecStatus::kOk) target.finish(0);
  return status;
}

}  // namespace corv
