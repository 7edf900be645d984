/*
 * Splits a chunk into alternating zero runs and data runs of whole units, then compresses and
 * encrypts each data run into the chunk's stored bytes. create builds the cipher and a chunk_size
 * scratch buffer once, and encode_data_run reuses that buffer for every run. encode clears the
 * work's results, then walks the units, growing each run while a unit's all-zero test matches that
 * of the run's first unit.
 */
#include "tray/containers/uif/chunk_encoder.h"

#include <cstring>
#include <new>

#include "shared/uif/block_record.h"

namespace corv {

bool is_all_zero(const uint8_t* bytes, size_t length) {
  size_t at = 0;
  // Eight words at a time, one test per 64 bytes.
  for (; at + 64 <= length; at += 64) {
    // Copying into words avoids misaligned 64-bit loads through the byte pointer.
    uint64_t words[8];
    std::memcpy(words, bytes + at, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7]) != 0) return false;
  }
  for (; at < length; ++at) {
    if (bytes[at] != 0) return false;
  }
  return true;
}

UifStatus ChunkEncoder::create(const ChunkEncoderSettings& settings, ChunkEncoder* out) {
  ChunkEncoder encoder;
  encoder.settings_ = settings;
  UifStatus status = UifCipher::create(settings.keys, &encoder.cipher_);
  if (status != UifStatus::kOk) return status;
  try {
    // A data run is at most C bytes. Compressed output that would not fit this buffer makes the
    // codec fail, and the run is stored raw.
    encoder.compressed_.resize(settings.chunk_size);
  } catch (const std::bad_alloc&) {
    return UifStatus::kOutOfMemory;
  }
  *out = std::move(encoder);
  return UifStatus::kOk;
}

void ChunkEncoder::encode_data_run(const uint8_t* bytes, size_t length, EncodedRun* run,
                                   std::vector<uint8_t>* stored) {
  size_t packed = compressed_.size();
  const bool compressed =
      compress_uif_payload(settings_.compression, bytes, length, compressed_.data(), &packed) == CodecStatus::kOk;
  const uint8_t* source = compressed ? compressed_.data() : bytes;
  const size_t size = compressed ? packed : length;
  const size_t at = stored->size();
  stored->insert(stored->end(), source, source + size);
  // Encryption works in place on the bytes just appended, after compression, so the codec sees the
  // plain data.
  if (cipher_.encrypted()) cipher_.encrypt_data(stored->data() + at, size);
  run->flags = compressed ? uif_block::kCompressedData : uif_block::kRawData;
  run->stored_size = static_cast<uint32_t>(size);
}

void ChunkEncoder::encode(ChunkWork& work) {
  work.runs.clear();
  work.stored.clear();
  work.out_of_memory = false;
  const size_t unit = settings_.unit_size;
  try {
    work.stored.reserve(work.input.size());
    uint32_t start = 0;
    while (start < work.unit_count) {
      // For example, units Z Z D D D Z give a zero run [0,2), a data run [2,5) and a zero run
      // [5,6).
      const bool zero = is_all_zero(work.input.data() + size_t{start} * unit, unit);
      uint32_t end = start + 1;
      while (end < work.unit_count && is_all_zero(work.input.data() + size_t{end} * unit, unit) == zero) ++end;
      EncodedRun run;
      run.first_unit = work.first_unit + start;
      run.unit_count = end - start;
      if (zero) {
        run.flags = uif_block::kZeroRun;
      } else {
        encode_data_run(work.input.data() + size_t{start} * unit, size_t{run.unit_count} * unit, &run, &work.stored);
      }
      work.runs.push_back(run);
      start = end;
    }
  } catch (const std::bad_alloc&) {
    // Runs and stored bytes may be partly filled here; out_of_memory tells the caller the result
    // is incomplete.
    work.out_of_memory = true;
  }
}

}  // namespace corv
