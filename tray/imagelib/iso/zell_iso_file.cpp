/*
 * Reads 2048-byte-sector images whose first volume descriptor may follow a header. The
 * descriptor's offset fixes where stream sector 16 lies in the file, and the mapping is straight
 * only when that offset is 32768. A stride of 0 marks a closed object, on which Write does
 * nothing.
 */
#include "tray/imagelib/iso/zell_iso_file.h"

#include <vector>

#include "tray/imagelib/iso/volume_descriptor_search.h"

namespace corv {
namespace {
constexpr std::size_t kSearchChunk = 2048;
constexpr uint64_t kSearchLimit = 0xFFFFF;  // gives up once the search passes 1 MiB
}  // namespace

ZellISOFile::~ZellISOFile() { ZellISOFile::Close(); }

bool ZellISOFile::Open(const char* path, const char* mode) {
  if (!ZellFile::Open(path, mode)) return false;
  FoundDescriptor found;
  if (!FindVolumeDescriptor(*file_, 0, kSearchChunk, kSearchLimit, &found) || !IsAcceptableFirstDescriptor(found)) {
    Close();
    return false;
  }
  // Example: a 512-byte header puts the descriptor at 33280, so stream position 32768 reads file
  // offset 33280, and stream sectors 0..15 read as zeros.
  map_ = SectorMapping{found.offset, 2048, found.offset == kSystemAreaBytes};
  position_ = 0;
  return true;
}

std::size_t ZellISOFile::Read(void* buffer, std::size_t count) {
  if (!file_ || buffer == nullptr) return 0;
  const std::size_t n = MappedRead(*file_, map_, map_.StreamEnd(size_), uint64_t(position_),
                                   static_cast<uint8_t*>(buffer), count);
  position_ += int64_t(n);
  return n;
}

std::size_t ZellISOFile::Write(const void* buffer, std::size_t count) {
  if (!file_ || buffer == nullptr || map_.stride == 0) return 0;
  const std::size_t n =
      MappedWrite(*file_, map_, uint64_t(position_), static_cast<const uint8_t*>(buffer), count, &size_);
  position_ += int64_t(n);
  return n;
}

int ZellISOFile::Seek(int64_t offset, int origin) {
  return SeekStream(offset, origin, map_.StreamEnd(size_), &position_);
}

int64_t ZellISOFile::Tell() { return position_; }

void ZellISOFile::Close() {
  ZellFile::Close();
  map_ = SectorMapping{};
  position_ = 0;
}

bool ZellISOFile::Create(const char* path) {
  if (!ZellFile::Create(path)) return false;
  // The system area is written as zeros; the image is then a plain 2048-byte
  // sector image written straight through from position 0.
  const std::vector<uint8_t> prelude(kSystemAreaBytes, 0);
  if (file_->Write(prelude.data(), 1, prelude.size()) != prelude.size()) {
    Close();
    return false;
  }
  // The straight mapping puts stream position p at file offset p, so writing from position 0
  // replaces the prelude bytes. With size_ = 32768, StreamEnd stays 32768 until writes grow size_.
  size_ = kSystemAreaBytes;
  map_ = SectorMapping{kSystemAreaBytes, 2048, true};
  position_ = 0;
  file_->Seek(0, kSeekStart);
  return true;
}

}  // namespace corv
