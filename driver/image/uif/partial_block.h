#pragma once
// One compressed UIF block, decoded only as far as reads have needed it.
//
// A random read of one sector in a large block (LZMA in 1 MiB blocks takes
// tens of milliseconds to decode whole) pays only for the bytes up to the end
// of that sector; the codec's state is kept, so the next read in the same
// block continues where this one stopped, and bytes decoded once are served
// again from memory. The bytes delivered are those a whole-block decode gives
// for every well-formed block (method 0 zlib; methods 1 and 2 LZMA86 without
// the x86 filter: a payload with it is left to the whole-block decoder, see
// streams()).
//
// Not locked: used by the one thread that reads its source at a time.
#include <lzma.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/uif/uif_status.h"

namespace ondrel {

class PartialBlock {
 public:
  PartialBlock() = default;
  ~PartialBlock();
  PartialBlock(const PartialBlock&) = delete;
  PartialBlock& operator=(const PartialBlock&) = delete;

  // Whether `stored` (a compressed payload of `method`) can be decoded in
  // parts here: false for LZMA86 with the x86 filter, whose conversion runs
  // over the whole block.
  static bool streams(uint8_t method, const std::vector<uint8_t>& stored);

  // Starts decoding `stored` (the decrypted stored bytes of a compressed
  // record, in the codec of `method`; REQUIRES: streams()) as the block of
  // record `record`, whose units span `length` bytes. kBlockCorrupt for a
  // header no decoder accepts; kOutOfMemory. On failure the block holds no
  // record.
  [[nodiscard]] corv::UifStatus start(size_t record, uint8_t method, std::vector<uint8_t> stored, uint64_t length);
  // Forgets the block.
  void reset();

  // The record held, or static_cast<size_t>(-1).
  size_t record() const { return record_; }
  uint64_t decoded() const { return decoded_; }

  // Makes the first min(end, length) bytes available (decoding a little ahead
  // for sequential readers). kBlockCorrupt when the stream fails or ends
  // before them; the block then serves what it decoded before.
  [[nodiscard]] corv::UifStatus decode_to(uint64_t end);
  // Copies `n` bytes from position `at`. REQUIRES: at + n <= decoded().
  void copy_out(uint64_t at, uint8_t* out, size_t n) const;

 private:
  enum class Codec : uint8_t { kNone, kZlib, kLzma };
  void end_codec();
  bool step_zlib(uint64_t until);
  bool step_lzma(uint64_t until);

  size_t record_ = static_cast<size_t>(-1);
  Codec codec_ = Codec::kNone;
  std::vector<uint8_t> stored_;
  std::unique_ptr<uint8_t[]> bytes_;  // `length_` bytes, the first `decoded_` valid
  uint64_t length_ = 0;
  uint64_t decoded_ = 0;
  bool failed_ = false;  // the stream failed or ended early: nothing more comes
  z_stream zlib_{};
  lzma_stream lzma_ = LZMA_STREAM_INIT;
};

}  // namespace ondrel
