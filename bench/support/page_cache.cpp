/*
 * Reads the file to its end in 1 MiB pread calls into one reused buffer, discarding the data, and
 * returns the size that seeking to the end gave.
 */
#include "bench/support/page_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace corv::bench {

int64_t warm_page_cache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  std::vector<uint8_t> buffer(1 << 20);
  for (off_t at = 0; at < size; at += off_t(buffer.size())) {
    if (::pread(fd, buffer.data(), buffer.size(), at) <= 0) break;
  }
  ::close(fd);
  return int64_t(size);
}

}  // namespace corv::bench
