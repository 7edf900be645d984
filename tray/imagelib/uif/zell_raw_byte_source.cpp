/*
 * Reads a ZellRAWFile through UifByteSource with bounds checks, and sizes a stream without moving
 * its position.
 */
#include "tray/imagelib/uif/zell_raw_byte_source.h"

#include <limits>

namespace corv {

bool ZellRawByteSource::read_at(uint64_t offset, uint8_t* out, size_t length) {
  // Written as a subtraction so offset + length cannot overflow: with size 100, offset 90 and
  // length 20, the read is refused.
  if (offset > size_ || length > size_ - offset) return false;
  if (length == 0) return true;
  if (offset > uint64_t(std::numeric_limits<int64_t>::max())) return false;
  if (file_.Seek(int64_t(offset), kSeekStart) != 0 || file_.Tell() != int64_t(offset)) return false;
  return file_.Read(out, 1, length) == length;
}

uint64_t StreamSizeOf(ZellRAWFile& file) {
  const int64_t here = file.Tell();
  file.Seek(0, kSeekEnd);
  const int64_t end = file.Tell();
  file.Seek(here, kSeekStart);
  return end > 0 ? uint64_t(end) : 0;
}

}  // namespace corv
