#include "driver/image/uif/kernel_file_byte_source.h"

#include <limits>

#include "driver/image/file/kernel_file.h"

namespace ondrel {

uint64_t KernelFileByteSource::size() const {
  const int64_t size = file_->size();
  return size < 0 ? 0 : uint64_t(size);
}

bool KernelFileByteSource::read_at(uint64_t offset, uint8_t* out, size_t length) {
  if (length == 0) return true;
  if (offset > uint64_t(std::numeric_limits<int64_t>::max())) return false;
  if (kfile_seek(file_, int64_t(offset), kSeekSet) != 0) return false;
  // The file layer cuts a read at the end of the file; a cut read is a miss.
  return kfile_read(out, 1, length, file_) == length;
}

}  // namespace ondrel
