/*
 * Reads any single-track layout by measuring it: the distance between the first two volume
 * descriptors becomes the stride of a SectorMapping. While the stride is 0 (after the inherited
 * Create, or when closed), Read, Write, Seek and Tell fall back to the plain ZellFile stream.
 */
#include "tray/imagelib/iso/zell_cif_file.h"

#include <vector>

#include "tray/imagelib/iso/volume_descriptor_search.h"

namespace corv {
namespace {
constexpr std::size_t kSearchChunk = 2352;
constexpr uint64_t kSearchLimit = 0x3FFFFF;  // gives up at file position 4 MiB
}  // namespace

ZellCIFFile::~ZellCIFFile() { ZellCIFFile::Close(); }

bool ZellCIFFile::Open(const char* path, const char* mode) {
  if (!ZellFile::Open(path, mode)) return false;
  FoundDescriptor first, second;
  // Only the first descriptor's type is checked; the second may be any recognised kind. Example:
  // descriptors at 37648 and 40000 give a stride of 2352.
  if (!FindVolumeDescriptor(*file_, 0, kSearchChunk, kSearchLimit, &first) || !IsAcceptableFirstDescriptor(first) ||
      !FindVolumeDescriptor(*file_, first.offset + 1, kSearchChunk, kSearchLimit, &second) ||
      second.offset - first.offset > UINT32_MAX) {
    Close();
    return false;
  }
  map_ = SectorMapping{first.offset, uint32_t(second.offset - first.offset), false};
  position_ = 0;
  written_ = false;
  return true;
}

std::size_t ZellCIFFile::Read(void* buffer, std::size_t count) {
  // A successful Open always leaves a stride of at least 1, because the second search starts one
  // byte past the first match.
  if (map_.stride == 0) return ZellFile::Read(buffer, count);
  if (!file_ || buffer == nullptr) return 0;
  const std::size_t n = MappedRead(*file_, map_, map_.StreamEnd(size_), uint64_t(position_),
                                   static_cast<uint8_t*>(buffer), count);
  position_ += int64_t(n);
  return n;
}

std::size_t ZellCIFFile::Write(const void* buffer, std::size_t count) {
  // Without a measured stride (a file made by Create) there is no mapping yet:
  // the bytes go to the file as they are.
  if (map_.stride == 0) return ZellFile::Write(buffer, count);
  if (!file_ || buffer == nullptr) return 0;
  const std::size_t n =
      MappedWrite(*file_, map_, uint64_t(position_), static_cast<const uint8_t*>(buffer), count, &size_);
  position_ += int64_t(n);
  if (n > 0) written_ = true;
  return n;
}

int ZellCIFFile::Seek(int64_t offset, int origin) {
  if (map_.stride == 0) return ZellFile::Seek(offset, origin);
  return SeekStream(offset, origin, map_.StreamEnd(size_), &position_);
}

int64_t ZellCIFFile::Tell() { return map_.stride == 0 ? ZellFile::Tell() : position_; }

void ZellCIFFile::Close() {
  if (file_ && written_ && map_.stride != 0) {
    // Pad to a whole number of strides.
    file_->Seek(0, kSeekEnd);
    const uint64_t size = uint64_t(file_->Tell());
    // Example: a stride of 2352 and a 94100-byte file leave a tail of 20, so 2332 zero bytes are
    // appended.
    const uint64_t tail = size % map_.stride;
    if (tail != 0) {
      const std::vector<uint8_t> zeros(map_.stride - tail, 0);
      file_->Write(zeros.data(), 1, zeros.size());
    }
  }
  ZellFile::Close();
  map_ = SectorMapping{};
  position_ = 0;
  written_ = false;
}

}  // namespace corv
