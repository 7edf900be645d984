#pragma once
// The driver's file layer: a small stdio-like API over the platform's file
// calls (POSIX open/pread here). Reads are positioned (one explicit-offset
// read per call, no cache) and all-or-nothing: an I/O error, a short transfer
// or a request that starts at or after end of file reads 0 bytes and leaves
// the position where it was. The size is the end of file seen at open.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ondrel {

class KernelFile {
 public:
  KernelFile(int fd, int64_t size) : fd_(fd), size_(size) {}
  ~KernelFile();
  KernelFile(const KernelFile&) = delete;
  KernelFile& operator=(const KernelFile&) = delete;

  int fd() const { return fd_; }
  int64_t size() const { return size_; }
  int64_t position() const { return position_; }
  void set_position(int64_t position) { position_ = position; }

 private:
  int fd_;
  int64_t size_;           // bytes, end of file at open
  int64_t position_ = 0;   // bytes from the start; may lie past the end
};

// Seek origins of kfile_seek.
inline constexpr int kSeekSet = 0;
inline constexpr int kSeekCur = 1;
inline constexpr int kSeekEnd = 2;

// Opens `path` with `mode`, compared without regard to case:
//   "rb"  read, existing file        "rb+" read/write, existing file
//   "a+"  read/write, existing file (position still starts at 0)
//   "wb"  read/write, created or truncated
// Any other mode, anything but a regular file or a block device (a folder, a
// FIFO, a socket, a character device), or a failed open or stat gives null.
// The open never blocks (a FIFO without a writer is refused at once).
// Other processes may still read the file; the layer has no write operation.
KernelFile* kfile_open(const char* path, const char* mode);
// Why the last kfile_open of this thread failed: an errno value (EISDIR for a
// folder) or one of the codes below; 0 after a success.
inline constexpr int kOpenErrorNotAFile = -1;    // FIFO, socket, character device
inline constexpr int kOpenErrorBadRequest = -2;  // no path, unknown mode
int kfile_last_open_error();
// The reason in words, for logs: "Permission denied", "a folder", ...
std::string kfile_open_error_text(int error);
// Closes the file and frees the record. Null is ignored.
void kfile_close(KernelFile* file);
// Moves the position: origin 0 from the start, 1 from the current position, 2
// from the size seen at open. A negative result becomes 0; there is no upper
// bound. Returns 1 (nothing changed) for an origin above 2, else 0 (also for a
// null file, which is left alone).
int kfile_seek(KernelFile* file, int64_t offset, int origin);
// Current position; 0 for a null file.
int64_t kfile_tell(const KernelFile* file);
// Reads size x count bytes, cut to the bytes before end of file, at the
// current position. Returns the bytes read (and advances by them), or 0 on any
// failure or short transfer (position unchanged).
std::size_t kfile_read(void* buffer, std::size_t size, std::size_t count, KernelFile* file);

}  // namespace ondrel
