/*
 * Writes a UIF file through positional writes at the tracked end, size_, and reads back only the
 * bytes already appended. Any failed transfer or fsync calls abandon, which unlinks the file on
 * the first failure and sets failed_. From then on, append, read_at and sync return false.
 */
#include "tray/containers/uif/file_write_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "shared/fileio/file_operations.h"

namespace corv {

std::unique_ptr<FileWriteTarget> FileWriteTarget::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::unique_ptr<FileWriteTarget>(new FileWriteTarget(fd, path));
}

FileWriteTarget::~FileWriteTarget() { ::close(fd_); }

void FileWriteTarget::abandon() {
  // Only the first failure unlinks; the descriptor stays open until the destructor closes it.
  if (!failed_) ::unlink(path_.c_str());
  failed_ = true;
}

bool FileWriteTarget::append(const uint8_t* data, size_t length) {
  if (failed_) return false;
  size_t done = 0;
  while (done < length) {
    // Writing at size_ + done lets a short write continue exactly where it stopped.
    const ssize_t n = file_pwrite(fd_, data + done, length - done, static_cast<off_t>(size_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      abandon();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  size_ += length;
  return true;
}

bool FileWriteTarget::read_at(uint64_t offset, uint8_t* out, size_t length) {
  // `length > size_ - offset` checks the range without overflowing offset + length. For example,
  // with size 100, offset 90 and length 20, the read is rejected.
  if (failed_ || offset > size_ || length > size_ - offset) return false;
  size_t done = 0;
  while (done < length) {
    const ssize_t n = file_pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte read before `length` bytes means the file holds less than tracked, and it is
    // treated as a failed transfer.
    if (n <= 0) {
      abandon();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool FileWriteTarget::sync() {
  if (failed_) return false;
  if (::fsync(fd_) != 0) {
    abandon();
    return false;
  }
  return true;
}

}  // namespace corv
