#include "driver/image/uif/partial_block.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "shared/codec/lzma86.h"
#include "shared/records/endian.h"
#include "shared/uif/decode_limits.h"
#include "shared/uif/trailer.h"

namespace ondrel {
namespace {

// Decoding runs at least this far past the end a read asks for [bytes], so a
// reader going through a block sector by sector calls the codec rarely.
constexpr uint64_t kDecodeAhead = 32 * 1024;
// The LZMA86 decoder's bounds: the smallest dictionary, and lc + lp that
// liblzma's LZMA1 decoder takes.
constexpr uint32_t kMinDictionary = 4096;
constexpr uint8_t kMaxPropertiesByte = (4 * 5 + 4) * 9 + 8;

// The dictionary of a stream that can produce at most `capacity` bytes: no
// distance reaches before the start of the output, so the smallest power of
// two that covers it decodes like the announced one.
uint32_t dictionary_for(uint64_t capacity, uint32_t announced) {
  uint64_t size = kMinDictionary;
  while (size < capacity && size < announced) size <<= 1;
  return uint32_t(std::min<uint64_t>(size, announced));
}

}  // namespace

PartialBlock::~PartialBlock() { end_codec(); }

bool PartialBlock::streams(uint8_t method, const std::vector<uint8_t>& stored) {
  if (method == corv::kUifMethodZlib) return true;
  return stored.size() <= corv::lzma86::kFilterFlag.offset ||
         stored[corv::lzma86::kFilterFlag.offset] != corv::lzma86::kFilterX86;
}

void PartialBlock::end_codec() {
  if (codec_ == Codec::kZlib) inflateEnd(&zlib_);
  if (codec_ == Codec::kLzma) lzma_end(&lzma_);
  codec_ = Codec::kNone;
  zlib_ = z_stream{};
  lzma_ = LZMA_STREAM_INIT;
}

void PartialBlock::reset() {
  end_codec();
  record_ = static_cast<size_t>(-1);
  stored_.clear();
  bytes_.reset();
  length_ = 0;
  decoded_ = 0;
  failed_ = false;
}

corv::UifStatus PartialBlock::start(size_t record, uint8_t method, std::vector<uint8_t> stored, uint64_t length) {
  reset();
  if (length > corv::kUifMaxBlockBytes) return corv::UifStatus::kTooLarge;
  stored_ = std::move(stored);
  if (method == corv::kUifMethodZlib) {
    if (stored_.size() > std::numeric_limits<uInt>::max()) return corv::UifStatus::kBlockCorrupt;
    if (inflateInit(&zlib_) != Z_OK) return corv::UifStatus::kOutOfMemory;
    codec_ = Codec::kZlib;
    zlib_.next_in = stored_.data();
    zlib_.avail_in = uInt(stored_.size());
  } else {
    if (stored_.size() < corv::lzma86::kHeaderSize) return corv::UifStatus::kBlockCorrupt;
    const uint8_t filter = stored_[corv::lzma86::kFilterFlag.offset];
    if (filter != corv::lzma86::kFilterNone) return corv::UifStatus::kBlockCorrupt;
    const uint8_t* props = stored_.data() + corv::lzma86::kProperties.offset;
    uint8_t packed = props[0];
    if (packed > kMaxPropertiesByte) return corv::UifStatus::kBlockCorrupt;
    lzma_options_lzma options{};
    options.lc = packed % 9;
    packed /= 9;
    options.lp = packed % 5;
    options.pb = packed / 5;
    if (options.lc + options.lp > LZMA_LCLP_MAX) return corv::UifStatus::kBlockCorrupt;
    options.dict_size = dictionary_for(length, std::max(corv::load_le32(props + 1), kMinDictionary));
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    const lzma_ret code = lzma_raw_decoder(&lzma_, filters);
    if (code == LZMA_MEM_ERROR) return corv::UifStatus::kOutOfMemory;
    if (code != LZMA_OK) return corv::UifStatus::kBlockCorrupt;
    codec_ = Codec::kLzma;
    lzma_.next_in = stored_.data() + corv::lzma86::kHeaderSize;
    lzma_.avail_in = stored_.size() - corv::lzma86::kHeaderSize;
  }
  bytes_.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(length, 1)]);
  if (!bytes_) {
    reset();
    return corv::UifStatus::kOutOfMemory;
  }
  length_ = length;
  record_ = record;
  return corv::UifStatus::kOk;
}

bool PartialBlock::step_zlib(uint64_t until) {
  zlib_.next_out = bytes_.get() + decoded_;
  zlib_.avail_out = uInt(std::min<uint64_t>(until - decoded_, std::numeric_limits<uInt>::max()));
  const uInt before = zlib_.avail_out;
  const int code = inflate(&zlib_, Z_NO_FLUSH);
  decoded_ += before - zlib_.avail_out;
  // The stream's end (or no progress) before `until` means a short block.
  if (code == Z_OK) return true;
  return code == Z_BUF_ERROR && zlib_.avail_out == 0;
}

bool PartialBlock::step_lzma(uint64_t until) {
  lzma_.next_out = bytes_.get() + decoded_;
  lzma_.avail_out = size_t(until - decoded_);
  const size_t before = lzma_.avail_out;
  const lzma_ret code = lzma_code(&lzma_, LZMA_RUN);
  const size_t written = before - lzma_.avail_out;
  decoded_ += written;
  if (code != LZMA_OK) return code == LZMA_BUF_ERROR && lzma_.avail_out == 0;
  return written != 0 || lzma_.avail_in != 0;
}

corv::UifStatus PartialBlock::decode_to(uint64_t end) {
  end = std::min(end, length_);
  if (decoded_ >= end) return corv::UifStatus::kOk;
  if (failed_ || codec_ == Codec::kNone) return corv::UifStatus::kBlockCorrupt;
  const uint64_t until = std::min(length_, std::max(end, decoded_ + kDecodeAhead));
  while (decoded_ < until) {
    const bool going = codec_ == Codec::kZlib ? step_zlib(until) : step_lzma(until);
    if (!going) break;
  }
  if (decoded_ == length_) {
    // Everything there is to serve: the codec and the input go.
    end_codec();
    stored_ = std::vector<uint8_t>();
  } else if (decoded_ < until) {
    failed_ = true;
    end_codec();
  }
  return decoded_ >= end ? corv::UifStatus::kOk : corv::UifStatus::kBlockCorrupt;
}

void PartialBlock::copy_out(uint64_t at, uint8_t* out, size_t n) const {
  if (n != 0) std::memcpy(out, bytes_.get() + at, n);
}

}  // namespace ondrel
