/*
 * Opens a UIF image held in memory and exercises its reader: the track table, the layout
 * descriptor, at most 64 block decodes and two 64 KiB stream reads, trapping when a reported size
 * exceeds its buffer or the stream. A password's key is derived once and handed back only while no
 * attempt has failed.
 */
#include "fuzz/support/uif_walk.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "shared/uif/byte_source.h"
#include "shared/uif/key_derivation.h"
#include "shared/uif/uif_image.h"

namespace corv::fuzz {

void walk_uif(const uint8_t* data, std::size_t size, std::optional<std::string_view> password) {
  MemoryByteSource source(data, size);
  UifOpenOptions options;
  if (password) {
    const DesSchedules key = des_schedules_for_phrase(*password);
    options.password = [key](unsigned failed) -> std::optional<DesSchedules> {
      if (failed > 0) return std::nullopt;
      return key;
    };
  }
  std::unique_ptr<UifImage> image;
  if (UifImage::open(source, options, &image) != UifStatus::kOk) return;

  std::vector<uint8_t> bytes;
  uint32_t kind = 0;
  (void)image->read_track_table(&bytes);
  (void)image->read_descriptor(&kind, &bytes);

  const std::size_t records = std::min<std::size_t>(image->blocks().size(), 64);
  for (std::size_t i = 0; i < records; ++i) {
    UifDecodedBlock block;
    if (image->decode_block(i, &block) != UifStatus::kOk) continue;
    if (block.bytes.size() > block.length) __builtin_trap();
  }

  // The start and the end of the logical stream, through the reader's cache.
  std::vector<uint8_t> out(64 * 1024);
  const uint64_t stream = image->size();
  // Offsets 0 and the stream size minus 65536, or 0 twice when the stream is shorter; a size of
  // 100000 reads at 0 and 34464.
  for (uint64_t at : {uint64_t(0), stream > out.size() ? stream - out.size() : uint64_t(0)}) {
    std::size_t done = 0;
    (void)image->read(at, out.data(), out.size(), &done);
    if (done > out.size() || at + done > stream) __builtin_trap();
  }
}

}  // namespace corv::fuzz
