#include "driver/image/layout_detecting/volume_descriptor_scan.h"

#include <cstring>

#include "driver/image/file/kernel_file.h"

namespace ondrel {

namespace {

constexpr std::size_t kBufferSize = 2352;
constexpr std::size_t kLookahead = 6;  // type byte + 5 identifier bytes before the version byte
constexpr std::size_t kChunk = kBufferSize - kLookahead;  // 2346
constexpr int64_t kScanLimit = 4 * 1024 * 1024;           // bytes of file position
constexpr uint32_t kMaxStride = 2352;
constexpr uint32_t kUserBytes = 2048;
constexpr int64_t kZeroSectors = 16;

bool identifier_matches(const uint8_t* id) {
  static constexpr const char* kFull[] = {"CD001", "BEA01", "BOOT2", "TEA01"};
  for (const char* name : kFull) {
    if (std::memcmp(id, name, 5) == 0) return true;
  }
  // "NSR02" on its first four characters, so later UDF revisions qualify too.
  return std::memcmp(id, "NSR0", 4) == 0;
}

}  // namespace

uint32_t scan_volume_descriptors(KernelFile* file, VolumeLayout* layout) {
  uint8_t buffer[kBufferSize] = {};
  kfile_seek(file, 0, kSeekSet);
  std::size_t valid = kfile_read(buffer, 1, kBufferSize, file);  // bytes held by the buffer
  std::size_t n = valid;                                         // positions to test
  if (n >= kUserBytes) n -= kLookahead;
  uint64_t base = 0;  // file offset of buffer[0]
  bool found = false;
  uint64_t first = 0;

  while (n >= kLookahead) {
    for (std::size_t i = 0; i < n; ++i) {
      // A test needs the version byte at i + 6 inside the bytes read.
      if (i + kLookahead >= valid) break;
      if (buffer[i + 6] != 1 || !identifier_matches(buffer + i + 1)) continue;
      if (!found) {
        const uint8_t type = buffer[i];
        const bool standard = std::memcmp(buffer + i + 1, "CD001", 5) == 0;
        if (!(type == 1 || (type == 0 && !standard))) return kScanNotFound;
        first = base + i;
        found = true;
        continue;
      }
      const uint64_t stride = base + i - first;
      if (stride > kMaxStride) return kScanNotFound;
      layout->first = first;
      layout->stride = uint32_t(stride);
      return kScanFound;
    }
    if (n != kChunk || kfile_tell(file) >= kScanLimit) break;
    std::memmove(buffer, buffer + n, kLookahead);
    const std::size_t got = kfile_read(buffer + kLookahead, 1, kChunk, file);
    base += n;
    valid = got + kLookahead;
    n = valid;
    if (n >= kBufferSize) n -= kLookahead;
  }
  return kScanNotFound;
}

int64_t logical_size_of_layout(int64_t file_size, const VolumeLayout& layout) {
  int64_t stored = 0;
  const int64_t after_first = file_size - int64_t(layout.first);
  if (layout.stride > 0 && after_first >= int64_t(kUserBytes)) {
    stored = (after_first - kUserBytes) / layout.stride + 1;
  }
  return (stored + kZeroSectors) * kUserBytes;
}

}  // namespace ondrel
