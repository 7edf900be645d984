#include "tray/containers/uif/file_write_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace corv {

std::unique_ptr<FileWriteTarget> FileWriteTarget::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::unique_ptr<FileWriteTarget>(new FileWriteTarget(fd));
}

FileWriteTarget::~FileWriteTarget() { ::close(fd_); }

bool FileWriteTarget::append(const uint8_t* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pwrite(fd_, data + done, length - done, static_cast<off_t>(size_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  size_ += length;
  return true;
}

bool FileWriteTarget::read_at(uint64_t offset, uint8_t* out, size_t length) {
  if (offset > size_ || length > size_ - offset) return false;
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool FileWriteTarget::sync() { return ::fsync(fd_) == 0; }

}  // namespace corv
