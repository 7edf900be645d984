#pragma once
// The chunk table of a DAA image: where each chunk's stored bytes lie in
// the volume stream and how they are coded.
//
// Format 0x100: 3 bytes per chunk {b0, lo, hi}: length = hi x 256 + lo,
// plus 65536 when b0 & 7; when b0 has bit 3 and any of bits 4..7 set, minus
// 2 (bit 7), else 12 (bit 6), else 22 (bit 5), else 32 (bit 4). Every chunk
// is of type 1.
// Format 0x110: bit fields, least significant bit first: l bits of length
// (stored length - 5), then w bits of type; a length of at least the chunk
// size marks a stored chunk (type -1).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/daa/daa_header.h"

namespace corv {

struct DaaChunk {
  uint64_t offset = 0;  // [bytes after the data offset]: sum of the previous lengths
  uint32_t length = 0;  // stored bytes
  int32_t type = 0;     // daa::kChunkStored, kChunkLzma, kChunkPlugin (others are not decodable)
};

// Bits of the length field of format 0x110 for chunk size `chunk_size` and
// type width `type_width`: n - (w rounded down to a multiple of 8), at least
// 1, where n is the number of halvings that bring the chunk size down to w.
uint32_t DaaLengthWidth(uint32_t chunk_size, uint32_t type_width);

// Chunk count and the table's size in the stream [bytes]; false when the
// header's values give no usable table (widths too wide, too many chunks).
bool DaaTableExtent(const DaaHeader& header, uint64_t* chunk_count, uint64_t* table_bytes);

// Largest table read [bytes].
inline constexpr uint64_t kDaaMaxTableBytes = 64u << 20;

// Decodes `chunk_count` entries from `table` (`size` bytes).
bool DecodeDaaChunkTable(const DaaHeader& header, const uint8_t* table, std::size_t size, uint64_t chunk_count,
                         std::vector<DaaChunk>* out);

// Length of one format 0x100 entry.
uint32_t DaaFormat100Length(uint8_t b0, uint8_t lo, uint8_t hi);

}  // namespace corv
