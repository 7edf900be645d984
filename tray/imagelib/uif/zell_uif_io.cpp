/*
 * Gives an owned ZellUIFFile the element-based ZellRAWFile interface. Each call is forwarded, and
 * with nothing attached it answers 0 or false. Read and Write multiply the element size by the
 * count and pass the byte total on.
 */
#include "tray/imagelib/uif/zell_uif_io.h"

#include <utility>

namespace corv {

ZellUIFIO::ZellUIFIO() = default;

ZellUIFIO::~ZellUIFIO() { ZellUIFIO::Close(); }

bool ZellUIFIO::Open(const char* path, const char* mode) {
  Close();
  auto file = std::make_unique<ZellUIFFile>();
  if (!file->Open(path, mode)) return false;
  file_ = std::move(file);
  return true;
}

void ZellUIFIO::Close() { file_.reset(); }

int ZellUIFIO::Seek(int64_t offset, int origin) { return file_ ? file_->Seek(offset, origin) : 0; }

std::size_t ZellUIFIO::Read(void* buffer, std::size_t element_size, std::size_t count) {
  std::size_t bytes;
  // The result is a byte count, not an element count: element size 2048 and count 3 read up to
  // 6144 bytes. A product that overflows reads nothing.
  if (!file_ || __builtin_mul_overflow(element_size, count, &bytes)) return 0;
  return file_->Read(buffer, bytes);
}

std::size_t ZellUIFIO::Write(const void* buffer, std::size_t element_size, std::size_t count) {
  std::size_t bytes;
  if (!file_ || __builtin_mul_overflow(element_size, count, &bytes)) return 0;
  return file_->Write(buffer, bytes);
}

int64_t ZellUIFIO::Tell() { return file_ ? file_->Tell() : 0; }

bool ZellUIFIO::IsOpen() const { return file_ != nullptr; }

int ZellUIFIO::PrintV(const char*, va_list) { return 0; }

bool ZellUIFIO::Attach(std::unique_ptr<ZellUIFFile> file) {
  if (!file) return false;
  // Closing comes after the null check, so a null file leaves the current one attached.
  Close();
  file_ = std::move(file);
  return true;
}

}  // namespace corv
