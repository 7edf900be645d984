/*
 * Scans a file forward for a volume recognition descriptor and reports the offset and type of the
 * first match.
 */
#include "tray/imagelib/iso/volume_descriptor_search.h"

#include <cstring>
#include <vector>

#include "tray/imagelib/file/zell_raw_file.h"

namespace corv {
namespace {

// Bytes a recognised descriptor needs from its first byte: type, 5 identifier
// bytes, version.
constexpr std::size_t kProbeBytes = 7;
// Each chunk after the first starts 6 bytes before the previous one ended. Example: a 2352-byte
// chunk read at 0 checks starts 0..2345, and the next chunk begins at 2346.
constexpr std::size_t kChunkOverlap = kProbeBytes - 1;

struct Identifier {
  const char* text;
  std::size_t length;
};
constexpr Identifier kIdentifiers[] = {{"CD001", 5}, {"BEA01", 5}, {"NSR0", 4}, {"BOOT2", 5}, {"TEA01", 5}};

// REQUIRES: p points at kProbeBytes readable bytes.
bool IsDescriptorAt(const uint8_t* p, bool* is_cd001) {
  if (p[6] != 1) return false;
  for (const Identifier& id : kIdentifiers) {
    if (std::memcmp(p + 1, id.text, id.length) == 0) {
      *is_cd001 = id.text == kIdentifiers[0].text;
      return true;
    }
  }
  return false;
}

}  // namespace

bool FindVolumeDescriptor(ZellRAWFile& file, uint64_t from, std::size_t chunk_size, uint64_t limit,
                          FoundDescriptor* found) {
  // With 6 bytes or fewer, at = end - 6 would never move forward.
  if (chunk_size <= kChunkOverlap) return false;
  std::vector<uint8_t> chunk(chunk_size);
  uint64_t at = from;
  for (;;) {
    file.Seek(int64_t(at), kSeekStart);
    const std::size_t n = file.Read(chunk.data(), 1, chunk.size());
    if (n < kProbeBytes) return false;
    for (std::size_t i = 0; i + kProbeBytes <= n; ++i) {
      bool is_cd001 = false;
      if (IsDescriptorAt(chunk.data() + i, &is_cd001)) {
        found->offset = at + i;
        found->type = chunk[i];
        found->is_cd001 = is_cd001;
        return true;
      }
    }
    if (n < chunk.size()) return false;  // end of file
    const uint64_t end = at + n;
    // The limit is tested only after a whole chunk has been searched, so matches up to that
    // chunk's end are still found.
    if (limit != 0 && end > limit) return false;
    at = end - kChunkOverlap;
  }
}

}  // namespace corv
