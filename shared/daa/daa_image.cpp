/*
 * Serves reads of the disc image held in a DAA byte source. Open reads the header and the chunk
 * table, and keeps the stream only when every step succeeds. Read maps a byte range to chunk
 * indices, decodes the touched chunks through DecodeChunks into cache_, and copies from there.
 * DecodeChunks reads each chunk's stored bytes into input_ and decodes them by type.
 */
#include "shared/daa/daa_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "shared/codec/lzma86.h"
#include "shared/codec/x86_branch_converter.h"
#include "shared/daa/daa_layout.h"
#include "shared/records/endian.h"

namespace corv {

const char* DaaStatusText(DaaStatus status) {
  switch (status) {
    case DaaStatus::kOk: return "no error";
    case DaaStatus::kReadFailed: return "the DAA image could not be read";
    case DaaStatus::kNotDaa: return "not a usable DAA image";
    case DaaStatus::kBadTable: return "the DAA chunk table is damaged";
    case DaaStatus::kPluginMissing:
      return "this DAA image holds chunks that only qrvn_lib decodes, and qrvn_lib could not be loaded";
  }
  return "unknown error";
}

void DaaImage::Close() {
  stream_ = nullptr;
  plugin_ = nullptr;
  header_ = DaaHeader{};
  chunks_.clear();
  input_.clear();
  input_.shrink_to_fit();
  cache_.clear();
  cache_.shrink_to_fit();
  cache_first_ = cache_count_ = 0;
  cache_bytes_ = 0;
}

DaaStatus DaaImage::Open(UifByteSource* stream, QrvnDecodeFunction plugin) {
  // Resets first, so stream_ stays null on every failure path below and IsOpen reports false.
  Close();
  // Only the first 20 bytes are read at first, to learn the table offset. That offset is also the
  // header's length, and it is bounded before the full header is allocated.
  uint8_t head[daa::kTableOffset.end()];
  if (!stream->read_at(0, head, sizeof head)) return DaaStatus::kReadFailed;
  if (!IsDaaFirstVolumeSignature(head)) return DaaStatus::kNotDaa;
  const uint32_t table_offset = load_le32(head + daa::kTableOffset.offset);
  if (table_offset < kDaaMinHeader || table_offset > kDaaMaxHeader) return DaaStatus::kNotDaa;
  // The header and table vectors are sized from values in the file, so an allocation failure is
  // caught and reported as a read failure.
  try {
    std::vector<uint8_t> header(table_offset);
    if (!stream->read_at(0, header.data(), header.size())) return DaaStatus::kReadFailed;
    if (!ParseDaaHeader(header.data(), header.size(), &header_)) return DaaStatus::kNotDaa;
    uint64_t count = 0, table_bytes = 0;
    if (!DaaTableExtent(header_, &count, &table_bytes)) return DaaStatus::kBadTable;
    std::vector<uint8_t> table(table_bytes);
    if (!stream->read_at(header_.table_offset, table.data(), table.size())) return DaaStatus::kBadTable;
    if (!DecodeDaaChunkTable(header_, table.data(), table.size(), count, &chunks_)) return DaaStatus::kBadTable;
    const bool needs_plugin = std::any_of(chunks_.begin(), chunks_.end(),
                                          [](const DaaChunk& c) { return c.type == daa::kChunkPlugin; });
    if (needs_plugin && plugin == nullptr) {
      Close();
      return DaaStatus::kPluginMissing;
    }
    // Holds the 14-byte LZMA86 header plus one chunk's stored bytes; longer chunks are refused in
    // DecodeChunks.
    input_.resize(2 * std::size_t(header_.chunk_size));
  } catch (const std::bad_alloc&) {
    Close();
    return DaaStatus::kReadFailed;
  }
  stream_ = stream;
  plugin_ = plugin;
  return DaaStatus::kOk;
}

std::size_t DaaImage::DecodeChunks(uint64_t first, uint64_t count, uint8_t* out) {
  const std::size_t chunk_size = header_.chunk_size;
  const std::size_t capacity = std::size_t(count) * chunk_size;
  std::size_t produced = 0;
  for (uint64_t i = first; i < first + count && i < chunks_.size(); ++i) {
    const DaaChunk& c = chunks_[std::size_t(i)];
    if (c.length > input_.size() - lzma86::kHeaderSize) break;  // does not fit the input buffer
    uint8_t* in = input_.data() + lzma86::kHeaderSize;
    if (!stream_->read_at(header_.data_offset + c.offset, in, c.length)) break;
    uint8_t* to = out + produced;
    const std::size_t room = capacity - produced;
    std::size_t made = 0;
    if (c.type == daa::kChunkStored) {
      made = std::min<std::size_t>(chunk_size, room);
      std::memcpy(to, in, std::min<std::size_t>(made, c.length));
    } else if (c.type == daa::kChunkLzma) {
      uint8_t* header = input_.data();
      // The header is rebuilt before every chunk in the 14 bytes in front of the stored data, so
      // header and data form one contiguous LZMA86 input.
      header[0] = lzma86::kFilterNone;
      std::memcpy(header + 1, header_.lzma_properties, 5);
      std::memset(header + 6, 0, 8);
      std::size_t out_len = room;
      std::size_t in_len = lzma86::kHeaderSize + c.length;
      if (lzma86_decode(to, &out_len, header, &in_len) != CodecStatus::kOk) break;
      // A stream without an end marker may run a few bytes past its chunk.
      made = std::min(out_len, chunk_size);
      // A fresh converter state at position 0 for each chunk, so every chunk decodes on its own.
      X86ConverterState state;
      x86_convert(to, made, 0, &state, false);
    } else if (c.type == daa::kChunkPlugin && plugin_ != nullptr) {
      // The plugin takes a 32-bit capacity, so a larger room is capped.
      uint32_t out_len = uint32_t(std::min<std::size_t>(room, UINT32_MAX));
      if (plugin_(to, &out_len, in, c.length) != 0) break;
      made = std::min<std::size_t>({out_len, chunk_size, room});
    } else {
      break;  // a chunk type this reader does not know
    }
    produced += made;
  }
  return produced;
}

std::size_t DaaImage::Read(uint64_t position, uint8_t* out, std::size_t length) {
  if (stream_ == nullptr || position >= header_.image_size) return 0;
  length = std::size_t(std::min<uint64_t>(length, header_.image_size - position));
  if (length == 0) return 0;
  const uint64_t chunk_size = header_.chunk_size;
  const uint64_t first = position / chunk_size;
  const uint64_t last = (position + length - 1) / chunk_size;
  const uint64_t count = last - first + 1;
  // A hit needs both the first and the last touched chunk inside the cached range; otherwise the
  // whole range is decoded anew.
  if (!(first >= cache_first_ && last < cache_first_ + cache_count_)) {
    // Cleared before the buffer changes, so a failed decode leaves no range marked as cached.
    cache_count_ = 0;
    try {
      cache_.resize(std::size_t(count * chunk_size));
    } catch (const std::bad_alloc&) {
      return 0;
    }
    cache_bytes_ = DecodeChunks(first, count, cache_.data());
    // The image's last chunk may be short. Position 100000 and length 50000, in a 150000-byte
    // image with chunk size 65536, touch chunks 1 and 2, and only 150000 - 65536 = 84464 decoded
    // bytes are required.
    if (cache_bytes_ < std::min<uint64_t>(count * chunk_size, header_.image_size - first * chunk_size)) return 0;
    cache_first_ = first;
    cache_count_ = count;
  }
  const uint64_t from = position - cache_first_ * chunk_size;
  if (from + length > cache_bytes_) return 0;
  std::memcpy(out, cache_.data() + from, length);
  return length;
}

}  // namespace corv
