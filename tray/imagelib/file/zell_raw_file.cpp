/*
 * Implements ZellRAWFile over a POSIX descriptor. Every transfer goes through
 * file_pread/file_pwrite at the object's own position_, and Seek only moves position_; for
 * kSeekEnd it first reads the file size. Small reads are served from a read-ahead window that
 * FillReadBuffer fills. Write, Open and Close drop that window, so a read never returns bytes from
 * before a write made through this object. OpenRawFile and CloseRawFile pair heap allocation with
 * Open and Close.
 */
#include "tray/imagelib/file/zell_raw_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/fileio/file_operations.h"
#include "tray/imagelib/file/emptied_file.h"
#include "tray/imagelib/file/stream_position.h"

namespace corv {
namespace {

// Reads of fewer bytes than this are served from a window read ahead in one
// system call, so sector-by-sector readers do not pay a call per sector.
constexpr std::size_t kReadWindowSize = 256 * 1024;

// open(2) flags for a mode string; -1 for an unknown mode.
int FlagsForMode(std::string_view mode) {
  if (mode == "rb") return O_RDONLY;
  // Both write modes create a missing file and truncate an existing one; "ww" is handled exactly
  // like "wb".
  if (mode == "wb" || mode == "ww") return O_RDWR | O_CREAT | O_TRUNC;
  if (mode == "rb+" || mode == "a+") return O_RDWR;  // "a+": no append positioning
  return -1;
}

// Full-length pread: returns the bytes read (short only at end of file or on error).
std::size_t ReadAt(int fd, uint8_t* out, std::size_t n, int64_t at) {
  std::size_t done = 0;
  while (done < n) {
    // The offset advances by the bytes already read, so a partial read resumes where it stopped.
    // EINTR retries, while 0 (end of file) or another error ends the loop with a short count.
    const ssize_t r = file_pread(fd, out + done, n - done, off_t(at + int64_t(done)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += std::size_t(r);
  }
  return done;
}

std::size_t WriteAt(int fd, const uint8_t* in, std::size_t n, int64_t at) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = file_pwrite(fd, in + done, n - done, off_t(at + int64_t(done)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += std::size_t(r);
  }
  return done;
}

// element_size x count, or 0 when it does not fit.
std::size_t TransferSize(std::size_t element_size, std::size_t count) {
  // Example: element_size 2 with count SIZE_MAX / 2 + 1 would wrap, so 0 is returned and the
  // transfer does nothing.
  if (element_size != 0 && count > std::numeric_limits<std::size_t>::max() / element_size) return 0;
  return element_size * count;
}

}  // namespace

ZellRAWFile::ZellRAWFile() = default;

ZellRAWFile::~ZellRAWFile() {
  // By this point any subclass part is already destroyed, so the base-class IsOpen and Close are
  // the ones called.
  if (ZellRAWFile::IsOpen()) ZellRAWFile::Close();
}

bool ZellRAWFile::Open(const char* path, const char* mode) {
  if (IsOpen()) Close();
  if (path == nullptr || mode == nullptr) return false;
  const int flags = FlagsForMode(mode);
  if (flags < 0) return false;
  int fd;
  // For the truncating modes only the access-mode bits are passed on, and OpenEmptiedFile is used
  // instead of open(2).
  if ((flags & O_TRUNC) != 0) {
    fd = OpenEmptiedFile(path, flags & O_ACCMODE);
  } else {
    do {
      fd = ::open(path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) return false;
  struct stat st {};
  // open(2) can succeed on a directory in read-only mode, so the descriptor is checked here and
  // refused.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  position_ = 0;
  // Resets the window bounds, so no read is served from bytes of an earlier file.
  DropReadBuffer();
  return true;
}

void ZellRAWFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  position_ = 0;
  DropReadBuffer();
  window_.reset();
}

int ZellRAWFile::Seek(int64_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case kSeekStart: base = 0; break;
    case kSeekCurrent: base = position_; break;
    case kSeekEnd: {
      struct stat st {};
      if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
      base = st.st_size;
      break;
    }
    default: return 1;
  }
  if (fd_ < 0) return 0;
  // A target before the start of the file leaves the position as it is.
  OffsetPosition(base, offset, &position_);
  return 0;
}

bool ZellRAWFile::FillReadBuffer(int64_t at) {
  if (!window_) window_.reset(new uint8_t[kReadWindowSize]);
  // Reads up to 256 KiB from `at`: fewer near the end of the file, and 0 at or past it, which
  // makes Read stop.
  window_size_ = ReadAt(fd_, window_.get(), kReadWindowSize, at);
  window_start_ = at;
  return window_size_ > 0;
}

void ZellRAWFile::DropReadBuffer() {
  window_size_ = 0;
  window_start_ = 0;
}

std::size_t ZellRAWFile::Read(void* buffer, std::size_t element_size, std::size_t count) {
  const std::size_t total = TransferSize(element_size, count);
  if (fd_ < 0 || buffer == nullptr || total == 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < total) {
    const int64_t window_end = window_start_ + int64_t(window_size_);
    // A read is served from the window when position_ lies inside it. Example: a 2048-byte read at
    // 0 fills bytes 0..262143, and the next 127 sector-sized reads are copied from the window
    // without a system call.
    if (window_size_ != 0 && position_ >= window_start_ && position_ < window_end) {
      const std::size_t n = std::min<std::size_t>(total - done, std::size_t(window_end - position_));
      std::memcpy(out + done, window_.get() + (position_ - window_start_), n);
      done += n;
      position_ += int64_t(n);
      continue;
    }
    // When at least a window's length remains, it is read straight into the caller's buffer and
    // the loop stops, so a short pread ends the call.
    if (total - done >= kReadWindowSize) {
      const std::size_t n = ReadAt(fd_, out + done, total - done, position_);
      done += n;
      position_ += int64_t(n);
      break;
    }
    // Otherwise the window is refilled at position_ and the loop copies from it. End of file or an
    // error ends the read with what was already copied.
    if (!FillReadBuffer(position_)) break;
  }
  return done;
}

std::size_t ZellRAWFile::Write(const void* buffer, std::size_t element_size, std::size_t count) {
  const std::size_t total = TransferSize(element_size, count);
  if (fd_ < 0 || buffer == nullptr || total == 0) return 0;
  // The window may hold bytes this write changes, so it is dropped first.
  DropReadBuffer();
  const std::size_t n = WriteAt(fd_, static_cast<const uint8_t*>(buffer), total, position_);
  position_ += int64_t(n);
  return n;
}

int64_t ZellRAWFile::Tell() { return position_; }

int ZellRAWFile::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = PrintV(format, args);
  va_end(args);
  return n;
}

bool ZellRAWFile::IsOpen() const { return fd_ >= 0; }

int ZellRAWFile::PrintV(const char* format, va_list args) {
  if (format == nullptr) return 0;
  std::unique_ptr<char[]> text(new char[kPrintBufferSize]);
  // vsnprintf cuts text longer than the buffer, so strlen gives the length that actually gets
  // written.
  if (std::vsnprintf(text.get(), kPrintBufferSize, format, args) < 0) return 0;
  const std::size_t length = std::strlen(text.get());
  Write(text.get(), 1, length);
  return int(length);
}

ZellRAWFile* OpenRawFile(const char* path, const char* mode) {
  auto* file = new ZellRAWFile;
  if (!file->Open(path, mode)) {
    delete file;
    return nullptr;
  }
  return file;
}

void CloseRawFile(ZellRAWFile* file) {
  if (file == nullptr) return;
  file->Close();
  delete file;
}

}  // namespace corv
