/*
 * Opens a file for writing with nothing in it, truncating only a regular file that is not already
 * empty.
 */
#include "tray/imagelib/file/emptied_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corv {

int OpenEmptiedFile(const char* path, int access) {
  int fd;
  do {
    // The open is retried while a signal interrupts it.
    fd = ::open(path, access | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && st.st_size != 0 && ::ftruncate(fd, 0) != 0)) {
    // errno is saved across close so that the caller sees the fstat or ftruncate error.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace corv
