/*
 * Maps stream positions of a single-track image to file offsets and moves bytes through that map.
 * Every file Seek here is absolute, so the file position never carries over from one sector to the
 * next.
 */
#include "tray/imagelib/iso/sector_mapping.h"

#include <algorithm>
#include <cstring>

#include "tray/imagelib/file/stream_position.h"
#include "tray/imagelib/file/zell_raw_file.h"

namespace corv {
namespace {
constexpr uint64_t kSector = 2048;
}

uint64_t SectorMapping::StreamEnd(uint64_t file_size) const {
  // Whole user-data sectors only: sector k (from 16) counts when its 2048
  // bytes at d + k x s lie inside the file.
  if (stride == 0 || file_size < descriptor_offset + kSector) return kSystemAreaBytes;
  // Example: with d = 37648, s = 2352 and a 94080-byte file, (94080 - 37648 - 2048) / 2352 + 1 =
  // 24 sectors (16 to 39), so the stream ends at 32768 + 24 x 2048 = 81920.
  const uint64_t sectors = (file_size - descriptor_offset - kSector) / stride + 1;
  return kSystemAreaBytes + sectors * kSector;
}

uint64_t SectorMapping::FileOffset(uint64_t p) const {
  if (straight) return p;
  const uint64_t n = p / kSector;
  // Example: p = 34816 (n = 17, o = 0) with d = 37648 and s = 2352 maps to file offset 40000.
  return descriptor_offset + (n - 16) * stride + p % kSector;
}

std::size_t MappedRead(ZellRAWFile& file, const SectorMapping& map, uint64_t end, uint64_t position,
                       uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n && position < end) {
    const uint64_t left = std::min<uint64_t>(n - done, end - position);
    if (map.straight) {
      file.Seek(int64_t(position), kSeekStart);
      done += file.Read(out + done, 1, std::size_t(left));
      // In a straight mapping stream and file bytes coincide, so one read covers the rest.
      break;
    }
    // Otherwise a transfer stops at the sector boundary, because the next stream sector lies s
    // bytes further on in the file, not 2048.
    const std::size_t take = std::size_t(std::min<uint64_t>(left, kSector - position % kSector));
    if (position < kSystemAreaBytes) {
      std::memset(out + done, 0, take);
    } else {
      file.Seek(int64_t(map.FileOffset(position)), kSeekStart);
      const std::size_t got = file.Read(out + done, 1, take);
      if (got < take) return done + got;
    }
    done += take;
    position += take;
  }
  return done;
}

std::size_t MappedWrite(ZellRAWFile& file, const SectorMapping& map, uint64_t position, const uint8_t* in,
                        std::size_t n, uint64_t* file_end) {
  std::size_t done = 0;
  while (done < n) {
    if (!map.straight && position < kSystemAreaBytes) {
      const std::size_t skip = std::size_t(std::min<uint64_t>(n - done, kSystemAreaBytes - position));
      done += skip;
      position += skip;
      continue;
    }
    const std::size_t take =
        map.straight ? n - done : std::size_t(std::min<uint64_t>(n - done, kSector - position % kSector));
    const uint64_t at = map.FileOffset(position);
    file.Seek(int64_t(at), kSeekStart);
    const std::size_t wrote = file.Write(in + done, 1, take);
    // file_end only grows, so the caller's size covers bytes written past the old end.
    if (wrote > 0) *file_end = std::max(*file_end, at + wrote);
    done += wrote;
    position += wrote;
    if (wrote < take) break;
  }
  return done;
}

}  // namespace corv
