#include "driver/image/layout_detecting/layout_detecting_source.h"

#include <algorithm>
#include <cstring>

#include "driver/image/file/kernel_file.h"

namespace ondrel {

uint32_t LayoutDetectingSource::open(const char* path) {
  if (is_open()) close();
  const uint32_t code = ImageSource::open(path);
  if (code != 0) return code;
  VolumeLayout found;
  if (scan_volume_descriptors(file_, &found) != kScanFound) {
    close();
    return kOpenNoLayout;
  }
  layout_ = found;
  set_logical_size(logical_size_of_layout(size_, layout_));
  return 0;
}

void LayoutDetectingSource::close() {
  SingleTrackSource::close();
  layout_ = VolumeLayout{};
}

uint32_t LayoutDetectingSource::read_bytes(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) {
  *bytes = 0;
  if (!is_open() || offset < 0) return 1;
  uint32_t done = 0;
  // The zero area.
  if (offset < kZeroArea) {
    const uint32_t zeros = uint32_t(std::min<int64_t>(kZeroArea - offset, length));
    if (zeros != 0) std::memset(buffer, 0, zeros);  // a read of nothing may come without a buffer
    done = zeros;
  }
  // Then pieces that each stay inside one sector's user data: first up to the
  // next 2048 boundary, then whole sectors.
  while (done < length) {
    int64_t logical = 0;
    if (__builtin_add_overflow(offset, int64_t(done), &logical)) break;
    const int64_t sector = logical / kSectorSize;
    const uint32_t within = uint32_t(logical % kSectorSize);
    // With a 2048-byte stride consecutive sectors are consecutive in the file,
    // so the rest of the request is one piece: one read instead of one per sector.
    const uint32_t piece = layout_.stride == kSectorSize
                               ? length - done
                               : std::min<uint32_t>(kSectorSize - within, length - done);
    // Offsets far beyond any file cannot be mapped without overflow; they
    // read nothing, like any other place past the end.
    int64_t at = 0;
    if (__builtin_mul_overflow(sector - 16, int64_t(layout_.stride), &at) ||
        __builtin_add_overflow(at, int64_t(within) + int64_t(layout_.first), &at)) {
      break;
    }
    if (kfile_seek(file_, at, kSeekSet) != 0) break;
    const auto got = uint32_t(kfile_read(buffer + done, 1, piece, file_));
    done += got;
    if (got < piece) break;
  }
  *bytes = done;
  return 0;
}

}  // namespace ondrel
