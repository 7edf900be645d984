#include "driver/image/single_track/single_track_source.h"

#include <limits>

#include "driver/image/mmc/answer_bytes.h"

namespace ondrel {

void SingleTrackSource::set_logical_size(int64_t bytes) {
  size_ = bytes;
  const int64_t sectors = bytes / kSectorSize;
  // More than 2^32 sectors (8 TiB) cannot be addressed by the 32-bit LBAs of
  // the commands; such an image presents the addressable part.
  sector_count_ = sectors > int64_t(std::numeric_limits<uint32_t>::max())
                      ? std::numeric_limits<uint32_t>::max()
                      : uint32_t(sectors);
  large_image_ = sector_count_ > mmc::kMaxCdSectors;
}

uint32_t SingleTrackSource::open(const char* path) {
  if (is_open()) close();
  const uint32_t code = ImageSource::open(path);
  if (code != 0) return code;
  set_logical_size(size_);
  return 0;
}

void SingleTrackSource::close() {
  ImageSource::close();
  sector_count_ = 0;
  large_image_ = false;
}

}  // namespace ondrel
