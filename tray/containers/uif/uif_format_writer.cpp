/*
 * Writes a UIF container in three stages: it checks the parameters and plans the keys and trailer
 * values, streams the source through a pipeline of chunk encoders, then appends the tags and the
 * trailer. Writer carries the shared state. plan_.trailer is filled step by step across run and
 * write_tags_and_trailer. records_ is grown by write_chunk and read by the block table tag. Block
 * offsets and tag_area_offset are taken from target_.size(), so the stages must run in this order
 * on a target that starts empty.
 */
#include "tray/containers/uif/uif_format_writer.h"

#include <algorithm>
#include <new>
#include <thread>

#include "shared/uif/block_record.h"
#include "shared/uif/decode_limits.h"
#include "shared/uif/digest.h"
#include "shared/uif/key_derivation.h"
#include "tray/containers/uif/block_compressor.h"
#include "tray/containers/uif/chunk_encoder.h"
#include "tray/containers/uif/chunk_pipeline.h"
#include "tray/containers/uif/tag_builder.h"

namespace corv {

namespace {

// Highest built-in pass phrase index: for methods 0 and 1, a key index outside 1 to 16 sets no
// key.
constexpr uint8_t kLastBuiltinPassPhrase = 16;
// Largest chunk the writer accepts [bytes]: the largest block the readers
// decode, so nothing is written that cannot be read back.
constexpr uint64_t kMaxChunkSize = kUifMaxBlockBytes;
// Input read ahead of the writing position [bytes], a bound on the window of
// chunks in flight (each also holds its stored bytes while it waits).
constexpr uint64_t kReadAheadBytes = uint64_t{64} << 20;

// What the parameters mean for the file: its keys and trailer values.
struct FilePlan {
  UifTrailer trailer;  // version, flags, unit size, key index, method, key selector
  UifKeySet keys;
};

// Precedence runs as follows: the password flag first, with key_index left unset, then the cascade
// method with any key_index, then a built-in pass phrase. The version is set last, so method 1
// with key index 5 goes from 2 to 3.
FilePlan plan_file(const UifFormatWriteParams& params) {
  FilePlan plan;
  UifTrailer& t = plan.trailer;
  t.version = 1;
  // Only the password bit of the caller's flags reaches the file.
  t.flags = params.flags & kUifFlagPassword;
  t.unit_size = params.unit_size;
  t.method = params.method;
  if (params.method == kUifMethodLzma86Cascade) t.key_selector = static_cast<uint8_t>(params.key_selector);
  if ((t.flags & kUifFlagPassword) != 0) {
    plan.keys = uif_password_keys(params.password_key);
  } else if (params.method == kUifMethodLzma86Cascade) {
    t.key_index = static_cast<uint8_t>(params.key_index);
    plan.keys = uif_builtin_keys(t.method, t.key_index, t.key_selector);
  } else if (params.key_index >= 1 && params.key_index <= kLastBuiltinPassPhrase) {
    t.key_index = static_cast<uint8_t>(params.key_index);
    t.version = 2;
    plan.keys = uif_builtin_keys(t.method, t.key_index, t.key_selector);
  }
  if (params.method == kUifMethodLzma86) t.version = 3;
  if (params.method == kUifMethodLzma86Cascade) t.version = 4;
  return plan;
}

class Writer {
 public:
  Writer(UifWriteSource& source, UifWriteTarget& target, const UifFormatWriteParams& params)
      : source_(source), target_(target), params_(params) {}

  UifWriteResult run();

 private:
  bool report(UifWritePhase phase, uint64_t total, uint64_t done) {
    return !params_.progress || params_.progress(phase, total, done);
  }
  bool append(const std::vector<uint8_t>& bytes) { return target_.append(bytes.data(), bytes.size()); }
  UifWriteResult write_data_area();
  UifWriteResult write_chunk(const ChunkWork& work);
  UifWriteResult write_tags_and_trailer();

  UifWriteSource& source_;
  UifWriteTarget& target_;
  const UifFormatWriteParams& params_;
  FilePlan plan_;
  uint64_t total_ = 0;
  uint64_t chunk_size_ = 0;
  std::vector<UifBlockRecord> records_;
};

UifWriteResult Writer::run() {
  if (params_.unit_size == 0 || params_.units_per_block < 1 || params_.method > kUifMethodLzma86Cascade ||
      !is_valid_uif_level(params_.compression_level)) {
    return UifWriteResult::kBadOptions;
  }
  // Both factors fit in 32 bits, so the 64-bit product cannot overflow: for example, 2048 × 128 =
  // 262144 bytes.
  chunk_size_ = uint64_t{params_.unit_size} * static_cast<uint32_t>(params_.units_per_block);
  if (chunk_size_ > kMaxChunkSize) return UifWriteResult::kBadOptions;
  plan_ = plan_file(params_);

  if (!source_.total_size(&total_) || total_ == 0) return UifWriteResult::kSourceFailed;
  // The count rounds up and the last unit may be partial. For S = 5000 and U = 2048, there are 3
  // units and last_unit_bytes is 904. When S is a multiple of U, last_unit_bytes is 0.
  const uint64_t unit_count = (total_ + params_.unit_size - 1) / params_.unit_size;
  if (unit_count > UINT32_MAX) return UifWriteResult::kBadOptions;
  plan_.trailer.unit_count = static_cast<uint32_t>(unit_count);
  plan_.trailer.last_unit_bytes = static_cast<uint32_t>(total_ % params_.unit_size);
  if (!report(UifWritePhase::kCompressing, total_, 0)) return UifWriteResult::kStopped;

  UifWriteResult result = write_data_area();
  if (result != UifWriteResult::kOk) return result;
  return write_tags_and_trailer();
}

UifWriteResult Writer::write_data_area() {
  ChunkEncoderSettings settings;
  settings.compression = {plan_.trailer.method, params_.compression_level};
  settings.unit_size = params_.unit_size;
  settings.chunk_size = static_cast<size_t>(chunk_size_);
  settings.keys = plan_.keys;
  // hardware_concurrency may return 0, which is why the next line raises the count to at least
  // one.
  unsigned threads = params_.threads != 0 ? params_.threads : std::thread::hardware_concurrency();
  threads = std::max(threads, 1u);
  std::vector<ChunkEncoder> encoders(threads);
  for (ChunkEncoder& encoder : encoders) {
    // Every encoder is created before any work is submitted, and any creation failure is reported
    // as out of memory.
    if (ChunkEncoder::create(settings, &encoder) != UifStatus::kOk) return UifWriteResult::kOutOfMemory;
  }
  ChunkPipeline pipeline(std::move(encoders));
  // Chunks read ahead of the one being written: enough to keep every worker
  // busy while this thread waits for a processor (8 per worker: 4 MiB with
  // the defaults on two cores), but with large blocks no more than about
  // kReadAheadBytes of input, and never fewer than 2 per worker.
  const size_t window = std::max<size_t>(
      2 * size_t{threads}, std::min<size_t>(8 * size_t{threads}, static_cast<size_t>(kReadAheadBytes / chunk_size_)));

  uint64_t read = 0;
  uint32_t next_unit = 0;
  for (;;) {
    // Refills the pipeline in stream order on this thread, so chunks and units are numbered in
    // read order.
    while (read < total_ && pipeline.in_flight() < window) {
      const size_t length = static_cast<size_t>(std::min<uint64_t>(chunk_size_, total_ - read));
      auto work = std::make_unique<ChunkWork>();
      work->first_unit = next_unit;
      work->unit_count = static_cast<uint32_t>((length + params_.unit_size - 1) / params_.unit_size);
      // The buffer is zeroed before the read, so the bytes past `length` are padding. A 904-byte
      // tail with U = 2048 gets 1144 zero bytes.
      work->input.assign(size_t{work->unit_count} * params_.unit_size, 0);  // zero padding of the last unit
      if (!source_.read_next(work->input.data(), length)) return UifWriteResult::kSourceFailed;
      read += length;
      next_unit += work->unit_count;
      pipeline.submit(std::move(work));
    }
    // The loop ends only once the whole stream has been read and every chunk has been written.
    if (pipeline.in_flight() == 0) return UifWriteResult::kOk;
    // Chunks are written oldest first, so the stored bytes and the block records follow the unit
    // order.
    const std::unique_ptr<ChunkWork> work = pipeline.take_oldest();
    const UifWriteResult result = write_chunk(*work);
    if (result != UifWriteResult::kOk) return result;
    // Capped at S because the last unit is padded: 3 units × 2048 = 6144 is reported as 5000.
    const uint64_t done = std::min<uint64_t>(total_, uint64_t{work->first_unit + work->unit_count} * params_.unit_size);
    if (!report(UifWritePhase::kCompressing, total_, done)) return UifWriteResult::kStopped;
  }
}

// Turns a chunk's encoded runs into block records. The offsets count on from the target's current
// size, so they match where the stored bytes land once they are appended.
UifWriteResult Writer::write_chunk(const ChunkWork& work) {
  if (work.out_of_memory) return UifWriteResult::kOutOfMemory;
  uint64_t offset = target_.size();
  for (const EncodedRun& run : work.runs) {
    UifBlockRecord record;
    record.first_unit = run.first_unit;
    record.unit_count = run.unit_count;
    record.flags = run.flags;
    // Zero runs store no bytes, so they get no offset or stored size and do not advance the
    // offset.
    if (run.flags != uif_block::kZeroRun) {
      record.offset = offset;
      record.stored_size = run.stored_size;
      offset += run.stored_size;
    }
    records_.push_back(record);
  }
  // When every run is a zero run, the chunk stores nothing and no append is made.
  if (!work.stored.empty() && !target_.append(work.stored.data(), work.stored.size())) {
    return UifWriteResult::kTargetFailed;
  }
  return UifWriteResult::kOk;
}

UifWriteResult Writer::write_tags_and_trailer() {
  std::vector<uint8_t> track_table;
  uint32_t descriptor_kind = 0;
  std::vector<uint8_t> descriptor;
  const bool has_table = source_.track_table(&track_table);
  // A descriptor is only asked for when a track table exists.
  const bool has_descriptor = has_table && source_.descriptor(&descriptor_kind, &descriptor);

  UifTrailer& t = plan_.trailer;
  // All trailer fields except the tag area length and the digest must be final here, because the
  // password check tag is built from this encoded image.
  t.image_type = has_table ? kUifImageTypeTrackTable : kUifImageTypeSingleTrack;
  t.tag_area_offset = target_.size();
  uint8_t before_digest[uif_trailer::kSize];
  encode_uif_trailer(t, before_digest);  // tag area length and digest still zero

  UifCipher cipher;
  // The cipher from the planned keys is passed to every tag builder below.
  if (UifCipher::create(plan_.keys, &cipher) != UifStatus::kOk) return UifWriteResult::kOutOfMemory;
  const UifCompression codec{t.method, params_.compression_level};
  // The tag builders can throw bad_alloc, which is reported as out of memory.
  try {
    if ((t.flags & kUifFlagPassword) != 0 && !append(build_password_check_tag(before_digest, params_.password_key))) {
      return UifWriteResult::kTargetFailed;
    }
    if (!append(build_block_table_tag(records_, codec, cipher))) return UifWriteResult::kTargetFailed;
    if (has_table && !append(build_track_table_tag(track_table, codec, cipher))) return UifWriteResult::kTargetFailed;
    if (has_descriptor && !append(build_descriptor_tag(descriptor_kind, descriptor, codec, cipher))) {
      return UifWriteResult::kTargetFailed;
    }
  } catch (const std::bad_alloc&) {
    return UifWriteResult::kOutOfMemory;
  }

  const uint64_t end = target_.size();
  // The digest reads the target back over the data area and the tags, but not the trailer, and
  // reports its progress in the digest phase.
  const UifStatus digest = md5_of_source_range(target_, 0, end, [this](uint64_t total, uint64_t done) {
    return report(UifWritePhase::kDigest, total, done);
  }, &t.digest);
  if (digest != UifStatus::kOk) return UifWriteResult::kDigestFailed;
  // The length also counts the trailer: for example, tags from 1000 to 1300 give 300 + kSize.
  t.tag_area_length = static_cast<uint32_t>(end - t.tag_area_offset + uif_trailer::kSize);
  uint8_t trailer[uif_trailer::kSize];
  encode_uif_trailer(t, trailer);
  if (!target_.append(trailer, sizeof trailer)) return UifWriteResult::kTargetFailed;
  return UifWriteResult::kOk;
}

}  // namespace

// Each call uses its own Writer, so no state carries over between files.
UifWriteResult write_uif_container(UifWriteSource& source, UifWriteTarget& target,
                                   const UifFormatWriteParams& params) {
  Writer writer(source, target, params);
  return writer.run();
}

}  // namespace corv
