/*
 * Presents the decoded bytes of a DAA image. Open builds the volume group, wraps it as a byte
 * source of the group's stream size and opens the shared DAA reader on it with the qrvn decoder.
 * Seek and Read then work on a position kept within the decoded size.
 */
#include "tray/imagelib/daa/zell_daa_raw_file.h"

#include <algorithm>

#include "shared/daa/qrvn_plugin.h"
#include "tray/imagelib/file/stream_position.h"

namespace corv {

ZellDAARawFile::~ZellDAARawFile() { ZellDAARawFile::Close(); }

bool ZellDAARawFile::Open(const char* path, const char* mode) {
  Close();
  // Both error fields are reset so that Status and GroupError describe only this attempt.
  status_ = DaaStatus::kOk;
  group_error_ = kDaaGroupNoError;
  auto group = std::make_unique<ZellDAAGroupIO>(owner_);
  if (!group->Open(path, mode)) {
    group_error_ = group->ErrorCode();
    return false;
  }
  auto stream = std::make_unique<ZellRawByteSource>(*group, group->StreamSize());
  status_ = image_.Open(stream.get(), QrvnDecoder());
  if (status_ != DaaStatus::kOk) return false;
  // Ownership moves to the members only after the image opened; otherwise both objects are freed
  // on return and IsOpen stays false.
  group_ = std::move(group);
  stream_ = std::move(stream);
  position_ = 0;
  return true;
}

void ZellDAARawFile::Close() {
  image_.Close();
  stream_.reset();
  group_.reset();
  position_ = 0;
}

int ZellDAARawFile::Seek(int64_t offset, int origin) {
  // The size is capped at INT64_MAX so it fits the signed position.
  const int64_t size = int64_t(std::min<uint64_t>(image_.Size(), INT64_MAX));
  int64_t target;
  switch (origin) {
    case kSeekStart: target = offset; break;
    case kSeekCurrent:
      // A relative seek that overflows goes to 0 or to the end, depending on the offset's sign.
      if (!OffsetPosition(position_, offset, &target)) target = offset < 0 ? 0 : size;
      break;
    case kSeekEnd: target = size; break;
    default: return 1;
  }
  position_ = std::clamp<int64_t>(target, 0, size);
  return 0;
}

std::size_t ZellDAARawFile::Read(void* buffer, std::size_t element_size, std::size_t count) {
  // A request whose byte count would overflow size_t reads nothing.
  if (!IsOpen() || (element_size != 0 && count > SIZE_MAX / element_size)) return 0;
  const std::size_t n = image_.Read(uint64_t(position_), static_cast<uint8_t*>(buffer), element_size * count);
  position_ += int64_t(n);
  return n;
}

}  // namespace corv
