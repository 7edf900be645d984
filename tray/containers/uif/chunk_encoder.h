#pragma once
// Turns one chunk of the source into the records and stored bytes of the UIF
// data area. A chunk is C = units per block * U bytes (the last one padded
// with zeros to whole units). Inside a chunk, consecutive all-zero units form
// one zero run; every maximal run of other units forms one data run, which is
// compressed as one piece into a C-byte buffer and stored raw when the codec
// fails (the result does not fit included); the stored bytes are then
// encrypted with the data key. No run crosses a chunk boundary.
//
// The result depends only on the chunk's bytes and the settings, so chunks
// may be encoded on any thread, in any order.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/uif/uif_keys.h"
#include "tray/containers/uif/block_compressor.h"

namespace corv {

struct ChunkEncoderSettings {
  UifCompression compression;  // method and level
  uint32_t unit_size = 2048;
  size_t chunk_size = 262144;  // C [bytes]
  UifKeySet keys;
};

// A run of units and how it is stored; offsets are assigned when written.
struct EncodedRun {
  uint32_t first_unit = 0;
  uint32_t unit_count = 0;
  uint32_t flags = 0;        // uif_block::kRawData, kCompressedData or kZeroRun
  uint32_t stored_size = 0;  // 0 for a zero run
};

struct ChunkWork {
  uint32_t first_unit = 0;
  uint32_t unit_count = 0;
  std::vector<uint8_t> input;  // unit_count * U bytes
  // Results: the runs in unit order and their stored bytes, back to back.
  std::vector<EncodedRun> runs;
  std::vector<uint8_t> stored;
  bool out_of_memory = false;
};

class ChunkEncoder {
 public:
  // kOutOfMemory when a cipher context cannot be made.
  [[nodiscard]] static UifStatus create(const ChunkEncoderSettings& settings, ChunkEncoder* out);
  ChunkEncoder() = default;
  ChunkEncoder(ChunkEncoder&&) = default;
  ChunkEncoder& operator=(ChunkEncoder&&) = default;

  void encode(ChunkWork& work);

 private:
  void encode_data_run(const uint8_t* bytes, size_t length, EncodedRun* run, std::vector<uint8_t>* stored);

  ChunkEncoderSettings settings_;
  UifCipher cipher_;
  std::vector<uint8_t> compressed_;  // C bytes
};

// True when every one of `length` bytes is zero.
bool is_all_zero(const uint8_t* bytes, size_t length);

}  // namespace corv
