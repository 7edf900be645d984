#pragma once
// A DAA image read as the plain byte stream of the disc image it holds,
// from its volume stream (all volumes joined, see daa_volume_names.h).
// Shared by the tray program's ZellDAARawFile and the daemon's
// mount-in-place source.
//
// Chunks are decoded in ranges: a read decodes the chunks it touches into
// one buffer, which stays as the cache for the next read inside it. Stored
// chunks are copied; LZMA chunks get a 14-byte LZMA86 header in front (the
// header's 5 property bytes) and the x86 converter (decoding, position 0)
// after; type 1 chunks go through qrvn_lib. Every chunk yields at most one
// chunk size of bytes.
//
// Not thread-safe. The stream must outlive the image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/daa/daa_chunk_table.h"
#include "shared/daa/daa_header.h"
#include "shared/daa/qrvn_plugin.h"
#include "shared/uif/byte_source.h"

namespace corv {

enum class DaaStatus : uint8_t {
  kOk = 0,
  kReadFailed,     // the stream could not be read
  kNotDaa,         // no "DAA" signature, or a header that cannot be used
  kBadTable,       // the chunk table is too short or malformed
  kPluginMissing,  // type 1 chunks, and qrvn_lib could not be loaded
};

const char* DaaStatusText(DaaStatus status);

class DaaImage {
 public:
  // Reads the header and the chunk table from `stream`. `plugin` decodes
  // type 1 chunks; without one, an image holding type 1 chunks fails with
  // kPluginMissing (images without them open).
  [[nodiscard]] DaaStatus Open(UifByteSource* stream, QrvnDecodeFunction plugin);
  void Close();
  bool IsOpen() const { return stream_ != nullptr; }

  uint64_t Size() const { return header_.image_size; }
  const DaaHeader& Header() const { return header_; }
  const std::vector<DaaChunk>& Chunks() const { return chunks_; }

  // All or nothing: copies `length` bytes at `position` (cut at the image
  // size) and returns their count; 0 when a chunk cannot be read or decoded.
  std::size_t Read(uint64_t position, uint8_t* out, std::size_t length);

  // Decodes chunks [first, first + count) into `out` (count x chunk size
  // bytes); returns the bytes produced, stopping at the first chunk that
  // cannot be read or decoded. No cache involved.
  std::size_t DecodeChunks(uint64_t first, uint64_t count, uint8_t* out);

 private:
  UifByteSource* stream_ = nullptr;
  QrvnDecodeFunction plugin_ = nullptr;
  DaaHeader header_;
  std::vector<DaaChunk> chunks_;
  std::vector<uint8_t> input_;  // 2 x chunk size: one chunk's stored bytes behind a 14-byte header
  // The cached range: chunks [cache_first_, cache_first_ + cache_count_).
  uint64_t cache_first_ = 0;
  uint64_t cache_count_ = 0;
  std::vector<uint8_t> cache_;
  std::size_t cache_bytes_ = 0;
};

}  // namespace corv
