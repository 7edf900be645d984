/*
 * Implements a small stdio-like file layer on POSIX descriptors. kfile_open validates the mode and
 * path, opens without blocking, accepts only regular files and block devices, and records the size
 * once. kfile_seek and kfile_tell move a position kept in the KernelFile record, and kfile_read
 * reads at that position with pread. Failures of kfile_open are recorded per thread, readable
 * through kfile_last_open_error and kfile_open_error_text.
 */
#include "driver/image/file/kernel_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "driver/image/file/kernel_object_name.h"
#include "shared/fileio/file_operations.h"

namespace ondrel {

namespace {

// Open flags for a mode of the table, or -1 for any other mode.
int flags_for_mode(const char* mode) {
  if (mode == nullptr) return -1;
  if (strcasecmp(mode, "rb") == 0) return O_RDONLY;
  if (strcasecmp(mode, "rb+") == 0) return O_RDWR;
  // a+ opens without O_APPEND, so nothing moves the position to the end.
  if (strcasecmp(mode, "a+") == 0) return O_RDWR;
  if (strcasecmp(mode, "wb") == 0) return O_RDWR | O_CREAT | O_TRUNC;
  return -1;
}

int64_t saturating_add(int64_t a, int64_t b) {
  int64_t r = 0;
  // Overflow saturates: a positive b gives INT64_MAX and a negative b gives 0, the same floor
  // kfile_seek applies to negative targets.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<int64_t>::max() : 0;
  return r;
}

// Per thread, so opens on other threads never overwrite the reason this thread reads next.
thread_local int t_last_open_error = 0;

KernelFile* fail_open(int error) {
  t_last_open_error = error;
  return nullptr;
}

}  // namespace

KernelFile::~KernelFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string kfile_open_error_text(int error) {
  switch (error) {
    case 0:
      return "no error";
    case kOpenErrorNotAFile:
      return "not a regular file or block device";
    case kOpenErrorBadRequest:
      return "no path or an unknown open mode";
    case EISDIR:
      return "a folder";
    default:
      return std::strerror(error);
  }
}

int kfile_last_open_error() { return t_last_open_error; }

KernelFile* kfile_open(const char* path, const char* mode) {
  if (path == nullptr) return fail_open(kOpenErrorBadRequest);
  const int flags = flags_for_mode(mode);
  if (flags < 0) return fail_open(kOpenErrorBadRequest);
  // A path for which kernel_object_name finds no name is reported as a bad request.
  if (!kernel_object_name(path).has_value()) return fail_open(kOpenErrorBadRequest);
  // Without blocking: opening a FIFO would otherwise wait for a writer, and
  // with it the connection's thread, the restore at start and the stop.
  int fd = -1;
  do {
    // The 0644 mode matters only when wb creates the file, and the umask still applies.
    fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail_open(errno);
  struct stat st {};
  // The layer opens regular files and block devices only: never folders,
  // FIFOs, sockets or character devices.
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
    // If fstat itself fails, st stays zeroed, which is not a folder, so that case reports
    // kOpenErrorNotAFile.
    const int error = S_ISDIR(st.st_mode) ? EISDIR : kOpenErrorNotAFile;
    ::close(fd);
    return fail_open(error);
  }
  const int status_flags = ::fcntl(fd, F_GETFL);
  // Blocking mode is restored for the reads; if F_GETFL fails, the descriptor stays non-blocking.
  if (status_flags >= 0) ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK);
  int64_t size = st.st_size;
  if (S_ISBLK(st.st_mode)) {
    // st_size does not give a block device's capacity, so the size comes from seeking to its end;
    // a failed seek gives 0.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    size = end < 0 ? 0 : end;
  }
  auto* file = new (std::nothrow) KernelFile(fd, size);
  if (file == nullptr) {
    ::close(fd);
    return fail_open(ENOMEM);
  }
  t_last_open_error = 0;
  return file;
}

void kfile_close(KernelFile* file) { delete file; }

int kfile_seek(KernelFile* file, int64_t offset, int origin) {
  if (file == nullptr || file->fd() < 0) return 0;
  int64_t target = 0;
  switch (origin) {
    case kSeekSet: target = offset; break;
    case kSeekCur: target = saturating_add(file->position(), offset); break;
    case kSeekEnd: target = saturating_add(file->size(), offset); break;
    default: return 1;
  }
  // Position 4 with a seek of -10 from the current position lands at 0; a seek of +20 from the end
  // of a 100-byte file leaves 120, where reads return 0.
  file->set_position(target < 0 ? 0 : target);
  return 0;
}

int64_t kfile_tell(const KernelFile* file) { return file == nullptr ? 0 : file->position(); }

std::size_t kfile_read(void* buffer, std::size_t size, std::size_t count, KernelFile* file) {
  if (file == nullptr || file->fd() < 0) return 0;
  std::size_t n = 0;
  // An overflowing size x count saturates and is then cut to what is left: at position 100 in a
  // 150-byte file, any request is cut to 50.
  if (__builtin_mul_overflow(size, count, &n)) n = std::numeric_limits<std::size_t>::max();
  const int64_t position = file->position();
  if (position >= file->size()) return 0;
  const uint64_t left = uint64_t(file->size() - position);
  if (n > left) n = std::size_t(left);
  // One logical read; pread may deliver a regular file in several pieces.
  auto* out = static_cast<uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = corv::file_pread(file->fd(), out + done, n - done, off_t(position + int64_t(done)));
    if (got < 0 && errno == EINTR) continue;
    // End of file or an error partway returns 0 and leaves the position, even if some bytes were
    // already copied into the buffer.
    if (got <= 0) return 0;
    done += std::size_t(got);
  }
  // Advances by n, the cut length, only after all n bytes have arrived.
  file->set_position(position + int64_t(n));
  return n;
}

}  // namespace ondrel
