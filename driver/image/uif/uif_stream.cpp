/*
 * Serves byte reads of a UifImage opened over a KernelFileByteSource. open builds the byte source,
 * opens the image with at most one password candidate and, for track-table images, pulls the
 * embedded table out. read walks the block table one record at a time, and copy_from_block either
 * continues the cached PartialBlock or falls back on the image's own read. last_record_ and
 * partial_ carry state between reads; release_container drops both along with the image.
 */
#include "driver/image/uif/uif_stream.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>

#include "driver/image/uif/kernel_file_byte_source.h"
#include "shared/crypto/secure_clear.h"
#include "shared/uif/block_record.h"
#include "shared/uif/block_table.h"
#include "shared/uif/key_derivation.h"

namespace ondrel {

UifStream::UifStream() = default;

UifStream::~UifStream() { close(); }

void UifStream::set_password(const char* password) {
  if (password == nullptr) return;
  password_ = corv::des_schedules_for_phrase(password);
  has_password_ = true;
}

corv::UifStatus UifStream::open(KernelFile* file, uint16_t image_type, std::vector<uint8_t>* track_table) {
  release_container();
  file_bytes_.reset(new (std::nothrow) KernelFileByteSource(file));
  if (!file_bytes_) return corv::UifStatus::kOutOfMemory;

  corv::UifOpenOptions options;
  options.image_type = image_type;
  // One candidate: the password given before open, if any. The key index
  // and the built-in keys are not consulted for a protected file.
  options.password_attempts = 1;
  options.password = [this](unsigned) -> std::optional<corv::DesSchedules> {
    if (!has_password_) return std::nullopt;
    return password_;
  };
  std::unique_ptr<corv::UifImage> image;
  corv::UifStatus status = corv::UifImage::open(*file_bytes_, options, &image);
  if (status == corv::UifStatus::kOk && image_type == corv::kUifImageTypeTrackTable) {
    status = image->read_track_table(track_table);
    // A track-table image without that section is reported as kNoTrackTable.
    if (status == corv::UifStatus::kNoSection) status = corv::UifStatus::kNoTrackTable;
  }
  if (status != corv::UifStatus::kOk) {
    image.reset();
    file_bytes_.reset();
    return status;
  }
  image_ = std::move(image);
  return corv::UifStatus::kOk;
}

void UifStream::release_container() {
  partial_.reset();
  last_record_ = 0;
  image_.reset();
  file_bytes_.reset();
}

void UifStream::close() {
  release_container();
  // The DES schedules are wiped in memory, not just marked unused.
  corv::secure_clear(&password_, sizeof password_);
  has_password_ = false;
}

int64_t UifStream::size() const {
  if (!image_) return 0;
  constexpr uint64_t kMax = uint64_t(std::numeric_limits<int64_t>::max());
  // Sizes at or above 2^63 - 1 are clamped to it.
  return int64_t(image_->size() < kMax ? image_->size() : kMax);
}

uint32_t UifStream::read(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) {
  *bytes = 0;
  if (!image_ || offset < 0) return 1;
  // A read stops early, with the bytes so far, at the end of the stream, at a
  // unit no record covers or at a block that cannot be had; the short count
  // is the answer, and the sector layer above reports it as a read error.
  const uint64_t size = image_->size();
  uint64_t at_offset = uint64_t(offset);
  // An offset at or past the end gives zero bytes with success.
  if (at_offset >= size) return 0;
  uint64_t remaining = std::min<uint64_t>(length, size - at_offset);
  const uint64_t unit_size = image_->header().trailer.unit_size;
  const corv::UifBlockTable& blocks = image_->blocks();
  uint32_t done = 0;
  while (remaining > 0) {
    // The record covering the unit at this offset is sought, starting from last_record_: with
    // unit_size 2048, offset 10000 is unit 4.
    const size_t index = blocks.find(at_offset / unit_size, last_record_);
    if (index == corv::kUifNoRecord) break;
    const corv::UifBlockRecord& record = blocks[index];
    // For example, first_unit 4 and unit_count 8 with unit_size 2048 give block_start 8192 and
    // block_length 16384, so offset 10000 lies 1808 bytes into the block.
    const uint64_t block_start = uint64_t{record.first_unit} * unit_size;
    const uint64_t block_length = uint64_t{record.unit_count} * unit_size;
    const uint64_t at = at_offset - block_start;
    if (at >= block_length) break;
    // The copy ends at the block's end or at the bytes still wanted, whichever comes first; the
    // next pass looks up the following record.
    const size_t n = size_t(std::min<uint64_t>(block_length - at, remaining));
    if (!copy_from_block(index, block_start, at, buffer + done, n)) break;
    last_record_ = index;
    done += uint32_t(n);
    at_offset += n;
    remaining -= n;
  }
  *bytes = done;
  return 0;
}

bool UifStream::copy_from_block(size_t index, uint64_t block_start, uint64_t at, uint8_t* out, size_t n) {
  const corv::UifBlockRecord& record = image_->blocks()[index];
  constexpr uint32_t kCompressedStored = corv::uif_block::kFlagStored | corv::uif_block::kFlagCompressed;
  // A block counts as compressed only when both the stored and compressed flags are set and the
  // zero-run flag is clear.
  const bool compressed = (record.flags & (kCompressedStored | corv::uif_block::kFlagZeroRun)) == kCompressedStored;
  // A different compressed record replaces the cached block; when streams() refuses the payload,
  // partial_ stays empty and the whole-block reader below serves it.
  if (compressed && partial_.record() != index) {
    partial_.reset();
    std::vector<uint8_t> stored;
    if (image_->read_stored_bytes(index, &stored) != corv::UifStatus::kOk) return false;
    if (PartialBlock::streams(image_->header().method, stored)) {
      const uint64_t length = uint64_t{record.unit_count} * image_->header().trailer.unit_size;
      if (partial_.start(index, image_->header().method, std::move(stored), length) != corv::UifStatus::kOk) {
        return false;
      }
    }
  }
  // Taken both for a block started just now and for one cached from an earlier read.
  if (compressed && partial_.record() == index) {
    if (partial_.decode_to(at + n) != corv::UifStatus::kOk) return false;
    partial_.copy_out(at, out, n);
    return true;
  }
  // Raw blocks, zero runs and payloads decoded whole: the container's reader.
  size_t got = 0;
  // The status is ignored: only a full byte count counts as success.
  static_cast<void>(image_->read(block_start + at, out, n, &got));
  return got == n;
}

}  // namespace ondrel
