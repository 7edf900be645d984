/*
 * Reads and writes 2352-byte raw-sector images through a SectorMapping with stride 2352, anchored
 * at the first volume descriptor found. Read, Write and Seek work on position_ and leave file
 * positioning to MappedRead and MappedWrite. Create, or any Write that transfers bytes, sets
 * written_. Close then runs FinishWrittenImage while the file is still open: it pads the file and
 * regenerates each sector's frame.
 */
#include "tray/imagelib/iso/zell_bin_file.h"

#include <algorithm>
#include <vector>

#include "shared/cdsector/raw_sector.h"
#include "tray/imagelib/iso/volume_descriptor_search.h"

namespace corv {
namespace {

constexpr std::size_t kSearchChunk = 2352;
// User data positions of the sector after the 16 system-area sectors.
constexpr uint64_t kMode1DataStart = 16 * kBinStride + cdsector::kMode1UserOffset;
// Only a descriptor at exactly one of these offsets marks a layout whose frames FinishWrittenImage
// rebuilds.
constexpr uint64_t kMode2DataStart = 16 * kBinStride + cdsector::kMode2UserOffset;
// Sectors rebuilt per read/write when a written image is finished.
constexpr std::size_t kFinishBatch = 64;

// Rebuilds the frame of file sector k around its user data: sync, header
// (00:02:00 + k), Form 1 subheader for Mode 2, EDC and P/Q parity.
void RebuildFrame(uint8_t* sector, uint64_t k, bool mode2) {
  cdsector::write_sync(sector);
  // The header address is k plus cdsector::kLbaToFrames, so each file sector gets the address
  // after the previous one.
  cdsector::write_header_frames(sector + cdsector::kHeaderOffset, uint32_t(k + cdsector::kLbaToFrames),
                                mode2 ? 2 : 1);
  if (mode2) {
    std::copy_n(cdsector::kDefaultForm1Subheader, cdsector::kSubheaderSize, sector + cdsector::kSubheaderOffset);
    cdsector::finish_mode2_form1(sector);
  } else {
    cdsector::finish_mode1(sector);
  }
}

}  // namespace

// Virtual calls made from a destructor do not reach subclass overrides, so this class's Close,
// with its finishing step, is called here.
ZellBINFile::~ZellBINFile() { ZellBINFile::Close(); }

bool ZellBINFile::Open(const char* path, const char* mode) {
  if (!ZellFile::Open(path, mode)) return false;
  FoundDescriptor found;
  // The search has no limit, so a descriptor anywhere in the file is found; the first one found
  // must still be an acceptable first descriptor.
  if (!FindVolumeDescriptor(*file_, 0, kSearchChunk, 0, &found) || !IsAcceptableFirstDescriptor(found)) {
    Close();
    return false;
  }
  map_ = SectorMapping{found.offset, kBinStride, false};
  position_ = 0;
  written_ = false;
  return true;
}

std::size_t ZellBINFile::Read(void* buffer, std::size_t count) {
  if (!file_ || buffer == nullptr) return 0;
  const std::size_t n = MappedRead(*file_, map_, map_.StreamEnd(size_), uint64_t(position_),
                                   static_cast<uint8_t*>(buffer), count);
  position_ += int64_t(n);
  return n;
}

std::size_t ZellBINFile::Write(const void* buffer, std::size_t count) {
  // Close resets map_, so a stride of 0 marks a closed object and nothing is written.
  if (!file_ || buffer == nullptr || map_.stride == 0) return 0;
  const std::size_t n =
      MappedWrite(*file_, map_, uint64_t(position_), static_cast<const uint8_t*>(buffer), count, &size_);
  position_ += int64_t(n);
  if (n > 0) written_ = true;
  return n;
}

int ZellBINFile::Seek(int64_t offset, int origin) {
  return SeekStream(offset, origin, map_.StreamEnd(size_), &position_);
}

int64_t ZellBINFile::Tell() { return position_; }

void ZellBINFile::FinishWrittenImage() {
  // The size is taken from the file itself, so the padding is measured against every byte in it.
  file_->Seek(0, kSeekEnd);
  uint64_t size = uint64_t(file_->Tell());
  if (size % kBinStride != 0) {
    const std::vector<uint8_t> zeros(kBinStride - size % kBinStride, 0);
    file_->Write(zeros.data(), 1, zeros.size());
    size += zeros.size();
  }
  const bool mode1 = map_.descriptor_offset == kMode1DataStart;
  const bool mode2 = map_.descriptor_offset == kMode2DataStart;
  // At any other descriptor offset only the padding is done, and frames stay as written.
  if (!mode1 && !mode2) return;
  const uint64_t sectors = size / kBinStride;
  std::vector<uint8_t> batch(kFinishBatch * kBinStride);
  for (uint64_t first = 0; first < sectors; first += kFinishBatch) {
    // Sectors are rebuilt in batches of 64 (150528 bytes), with the last batch taking what is
    // left. A short read or write ends the finishing at that batch.
    const std::size_t n = std::size_t(std::min<uint64_t>(kFinishBatch, sectors - first));
    const std::size_t bytes = n * kBinStride;
    file_->Seek(int64_t(first * kBinStride), kSeekStart);
    if (file_->Read(batch.data(), 1, bytes) != bytes) return;
    for (std::size_t i = 0; i < n; ++i) RebuildFrame(batch.data() + i * kBinStride, first + i, mode2);
    file_->Seek(int64_t(first * kBinStride), kSeekStart);
    if (file_->Write(batch.data(), 1, bytes) != bytes) return;
  }
}

void ZellBINFile::Close() {
  // Finishing needs the open file, so it runs before ZellFile::Close releases it.
  if (file_ && written_) FinishWrittenImage();
  ZellFile::Close();
  map_ = SectorMapping{};
  position_ = 0;
  written_ = false;
}

bool ZellBINFile::Create(const char* path) {
  if (!ZellFile::Create(path)) return false;
  // 16 zero sectors make 37632 bytes. With size_ = 37632, StreamEnd stays at 32768 until Write
  // pushes size_ past the first user-data sector.
  const std::vector<uint8_t> system_area(16 * kBinStride, 0);
  if (file_->Write(system_area.data(), 1, system_area.size()) != system_area.size()) {
    Close();
    return false;
  }
  size_ = system_area.size();
  map_ = SectorMapping{kMode2DataStart, kBinStride, false};
  position_ = 0;
  // Set before any write, so Close always finishes a created image.
  written_ = true;
  return true;
}

}  // namespace corv
