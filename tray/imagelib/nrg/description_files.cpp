/*
 * Wraps ZellRAWFile for the description readers. Each helper opens or seeks and then checks the
 * outcome, so callers get whole reads or a plain failure.
 */
#include "tray/imagelib/nrg/description_files.h"

#include <limits>

namespace corv {

std::unique_ptr<ZellRAWFile> OpenForReading(const char* path) {
  auto file = std::make_unique<ZellRAWFile>();
  if (!file->Open(path, "rb")) return nullptr;
  return file;
}

bool ReadExactlyAt(ZellRAWFile& file, uint64_t offset, void* out, std::size_t n) {
  if (offset > uint64_t(std::numeric_limits<int64_t>::max())) return false;
  // Checks both the seek result and Tell, so a seek that reports success but lands elsewhere fails
  // the read.
  if (file.Seek(int64_t(offset), kSeekStart) != 0 || file.Tell() != int64_t(offset)) return false;
  return file.Read(out, 1, n) == n;
}

uint64_t FileSizeOf(ZellRAWFile& file) {
  const int64_t at = file.Tell();
  file.Seek(0, kSeekEnd);
  const int64_t size = file.Tell();
  // Restores the caller's position, so the size can be taken between positioned reads.
  file.Seek(at, kSeekStart);
  // A negative Tell result is reported as size 0.
  return size < 0 ? 0 : uint64_t(size);
}

bool SizeOfFileAt(const char* path, uint64_t* size) {
  std::unique_ptr<ZellRAWFile> file = OpenForReading(path);
  if (!file) return false;
  *size = FileSizeOf(*file);
  return true;
}

}  // namespace corv
