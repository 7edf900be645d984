/*
 * Content probes for the classifying opener. Each opens the path read-only through OpenRawFile,
 * and a unique_ptr releases the file on every return. OpenForProbe and ReadTail share an
 * OpenedFile that records the size found by seeking to the end. IsUdifImage uses that size both to
 * locate its trailer and to bound the trailer's fields. The UIF check hands the whole test to
 * IsUifImage.
 */
#include "tray/imagelib/opener/format_probes.h"

#include <cstring>
#include <memory>

#include "shared/records/endian.h"
#include "tray/imagelib/file/zell_raw_file.h"
#include "tray/imagelib/uif/uif_file_checks.h"

namespace corv {
namespace {

constexpr std::size_t kUdifTrailerSize = 512;

struct OpenedFile {
  std::unique_ptr<ZellRAWFile> file;
  uint64_t size = 0;
};

bool OpenForProbe(const char* path, OpenedFile* out) {
  out->file.reset(OpenRawFile(path, "rb"));
  if (!out->file) return false;
  out->file->Seek(0, kSeekEnd);
  out->size = uint64_t(out->file->Tell());
  return true;
}

// The last n bytes of the file into out; false when it is not longer than n.
bool ReadTail(OpenedFile& f, uint8_t* out, std::size_t n) {
  // Strictly longer: a file of exactly n bytes fails, so a caller can subtract n from the size and
  // get at least 1.
  if (f.size <= n) return false;
  f.file->Seek(int64_t(f.size - n), kSeekStart);
  return f.file->Read(out, 1, n) == n;
}

}  // namespace

bool IsUdifImage(const char* path) {
  OpenedFile f;
  uint8_t trailer[kUdifTrailerSize];
  if (!OpenForProbe(path, &f) || !ReadTail(f, trailer, sizeof trailer)) return false;
  if (std::memcmp(trailer, "koly", 4) != 0) return false;
  // ReadTail has already required size > 512, so limit is at least 1 and the subtraction cannot
  // wrap.
  const uint64_t limit = f.size - kUdifTrailerSize;
  const uint64_t data_fork_length = load_be64(trailer + 32);
  const uint64_t resource_fork_offset = load_be64(trailer + 40);
  return data_fork_length <= limit && resource_fork_offset < limit;
}

bool IsDaaImage(const char* path) {
  std::unique_ptr<ZellRAWFile> file(OpenRawFile(path, "rb"));
  uint8_t head[16];
  if (!file || file->Read(head, 1, sizeof head) != sizeof head) return false;
  // Comparing 4 and 8 bytes includes each literal's terminating NUL, so a head beginning "DAAX" or
  // "DAA VOLX" does not match.
  return std::memcmp(head, "DAA", 4) == 0 || std::memcmp(head, "DAA VOL", 8) == 0;
}

bool HasUifTrailer(const char* path, uint16_t* image_type) { return IsUifImage(path, image_type, nullptr); }

}  // namespace corv
