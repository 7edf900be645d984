#include "tray/app/imaging/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "tray/imagelib/file/emptied_file.h"

namespace corv::app {

bool OutputFile::create(const std::string& path) {
  close();
  failed_ = false;
  const int fd = OpenEmptiedFile(path.c_str(), O_WRONLY);
  file_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (file_ == nullptr && fd >= 0) ::close(fd);
  // Images are written in pieces of tens of KiB: a buffer of one 64 KiB
  // piece gathers the small writes (sheet text, NRG chunks) into few calls,
  // and a whole piece goes to the file without being copied into it first.
  if (file_ != nullptr) std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
  return file_ != nullptr;
}

bool OutputFile::write(const void* data, std::size_t size) {
  if (file_ == nullptr || failed_) return false;
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

bool OutputFile::write_zeros(std::size_t size) {
  static const std::vector<uint8_t> zeros(1 << 16, 0);
  while (size > 0) {
    const std::size_t n = size < zeros.size() ? size : zeros.size();
    if (!write(zeros.data(), n)) return false;
    size -= n;
  }
  return true;
}

bool OutputFile::write_at(uint64_t offset, const void* data, std::size_t size) {
  if (file_ == nullptr || failed_) return false;
  const off_t back = ftello(file_);
  if (back < 0 || fseeko(file_, off_t(offset), SEEK_SET) != 0) return !(failed_ = true);
  write(data, size);
  if (fseeko(file_, back, SEEK_SET) != 0) failed_ = true;
  return !failed_;
}

uint64_t OutputFile::size() {
  if (file_ == nullptr) return 0;
  std::fflush(file_);
  const off_t here = ftello(file_);
  fseeko(file_, 0, SEEK_END);
  const off_t end = ftello(file_);
  fseeko(file_, here, SEEK_SET);
  return end < 0 ? 0 : uint64_t(end);
}

bool OutputFile::close() {
  if (file_ == nullptr) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace corv::app
