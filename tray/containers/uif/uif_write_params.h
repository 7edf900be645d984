#pragma once
// Parameters and result codes of the UIF format writer.
#include <cstdint>
#include <functional>

#include "shared/crypto/des.h"
#include "shared/uif/trailer.h"

namespace corv {

enum class UifWritePhase : int32_t { kCompressing = 0, kDigest = 1 };

// Result codes; the values are those the compress dialog maps to its texts.
enum class UifWriteResult : int32_t {
  kOk = 0,
  kSourceFailed = 3,  // the source size cannot be determined, is 0, or a read failed
  kDigestFailed = 4,  // computing the digest failed or was stopped
  kStopped = 5,       // stopped through the progress callback
  kTargetFailed = 6,  // the destination refused bytes
  kBadOptions = 7,    // unit size 0, units per block below 1, a method above 2,
                      // a level outside -1..9, or a stream of more than 2^32 - 1 units
  kOutOfMemory = 8,
};

struct UifFormatWriteParams {
  uint32_t flags = 0;  // bit 0: protect with `password_key`
  DesSchedules password_key{};
  uint32_t unit_size = kUifDefaultUnitSize;  // U [bytes]
  int32_t units_per_block = 128;             // chunk size C = units per block * U
  // zlib level (method 0) or LZMA preset (methods 1, 2), 1..9; -1 and 0 are
  // the method's default: zlib's own, LZMA preset 5 (block_compressor.h).
  int32_t compression_level = -1;
  uint32_t key_index = 0;                    // built-in pass phrase (methods 0, 1) or cascade mask (method 2)
  uint8_t method = kUifMethodZlib;           // 0 zlib, 1 LZMA86, 2 LZMA86 with cascade
  uint32_t key_selector = 0;                 // method 2: built-in cascade key (mod 16) and mask variant
  // Compression threads; 0 = one per core. The file does not depend on it.
  unsigned threads = 0;
  // (phase, total, done) -> continue? Called on the calling thread: once
  // before the data with (S, 0), after every chunk with (S, bytes done), then
  // during the digest pass with (bytes digested in all, bytes done so far).
  std::function<bool(UifWritePhase, uint64_t total, uint64_t done)> progress;
};

}  // namespace corv
