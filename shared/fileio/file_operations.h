#pragma once
// The positioned reads and writes through which image files are read and
// written: by the driver's file layer, the image library's byte stream and
// the UIF file target. They go through this table rather than straight to
// the system so that a test can put a failing file layer underneath (errors
// after so many bytes, short transfers, EIO, ENOSPC) and drive the callers'
// error paths with real files. Production code never replaces the table.
#include <sys/types.h>

#include <cstddef>

namespace corv {

struct FileOperations {
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
};

// The table in use: the system's calls unless a test installed another.
const FileOperations& file_operations();

// Installs `operations` for the whole process; null puts the system's calls
// back. `operations` must outlive its use. Not meant to change while other
// threads are in the middle of a transfer.
void set_file_operations(const FileOperations* operations);

inline ssize_t file_pread(int fd, void* buffer, size_t count, off_t offset) {
  return file_operations().pread(fd, buffer, count, offset);
}

inline ssize_t file_pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  return file_operations().pwrite(fd, buffer, count, offset);
}

}  // namespace corv
