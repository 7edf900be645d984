#include "shared/uif/file_byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/fileio/file_operations.h"

namespace corv {

std::unique_ptr<FileByteSource> FileByteSource::open(const std::string& path) {
  // Opened without blocking, so that a FIFO or a device that waits for a
  // peer cannot hang the caller; only regular files and block devices are
  // read, and the descriptor is made blocking again for the reads.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  off_t size = -1;
  if (fstat(fd, &st) == 0) {
    if (S_ISREG(st.st_mode)) size = st.st_size;
    if (S_ISBLK(st.st_mode)) size = ::lseek(fd, 0, SEEK_END);
  }
  const int status_flags = size >= 0 ? ::fcntl(fd, F_GETFL) : -1;
  if (status_flags < 0 || ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<FileByteSource>(new FileByteSource(fd, static_cast<uint64_t>(size)));
}

FileByteSource::~FileByteSource() { ::close(fd_); }

bool FileByteSource::read_at(uint64_t offset, uint8_t* out, size_t length) {
  if (offset > size_ || length > size_ - offset) return false;
  size_t done = 0;
  while (done < length) {
    const ssize_t n = file_pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace corv
