#pragma once
// ZellRAWFile: a byte stream over one open file, in the manner of a C standard
// I/O stream, with 64-bit positions. Subclasses present other byte sources
// (a whole raw disc image, a physical drive, containers) through the same
// operations, so every image reader reaches its bytes through this interface.
//
// Contract:
//  - Read and Write return bytes transferred (element size x count when all
//    went through); every caller passes an element size of 1.
//  - A stream that is not open answers every transfer with 0 bytes.
//  - Seek returns 0, or 1 for an unknown origin (the position is unchanged).
//  - Not safe for concurrent use: an object belongs to the thread that made it.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tray/imagelib/file/stream_position.h"

namespace corv {

// Size of the text buffer of PrintV [bytes]; longer texts are cut.
inline constexpr std::size_t kPrintBufferSize = 256 * 1024;

class ZellRAWFile {
 public:
  ZellRAWFile();
  virtual ~ZellRAWFile();
  ZellRAWFile(const ZellRAWFile&) = delete;
  ZellRAWFile& operator=(const ZellRAWFile&) = delete;

  // Modes: "rb" read, existing file; "wb" and "ww" read/write, created or
  // truncated; "rb+" and "a+" read/write, existing file, at position 0.
  // Any other mode fails. An open stream is closed first.
  virtual bool Open(const char* path, const char* mode);
  virtual void Close();
  virtual int Seek(int64_t offset, int origin);
  virtual std::size_t Read(void* buffer, std::size_t element_size, std::size_t count);
  virtual std::size_t Write(const void* buffer, std::size_t element_size, std::size_t count);
  virtual int64_t Tell();
  // Formats like sprintf and writes the text through PrintV.
  int Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual bool IsOpen() const;
  // Formats into a 256 KiB buffer and writes strlen(text) bytes; returns the
  // length of the text written.
  virtual int PrintV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

 protected:
  int32_t reserved_ = 0;  // unused by the base class

 private:
  bool FillReadBuffer(int64_t at);
  void DropReadBuffer();

  int fd_ = -1;
  int64_t position_ = 0;  // [bytes from file start]
  // Read-ahead window: bytes [window_start_, window_start_ + window_size_)
  // of the file as they were when read. Writes drop it. Allocated on the
  // first small read.
  std::unique_ptr<uint8_t[]> window_;
  std::size_t window_size_ = 0;
  int64_t window_start_ = 0;
};

// Creates a ZellRAWFile and opens it; returns it (owned by the caller, to be
// released with CloseRawFile) or nullptr when Open fails.
ZellRAWFile* OpenRawFile(const char* path, const char* mode);
// Closes and destroys a ZellRAWFile or subclass; accepts nullptr.
void CloseRawFile(ZellRAWFile* file);

}  // namespace corv
