/*
 * Turns a parsed DAA header into the chunk list. DaaTableExtent sizes the table, the caller reads
 * that many bytes, and DecodeDaaChunkTable decodes them. Format 0x110 entries are bit fields read
 * by BitReader, with widths from DaaLengthWidth; format 0x100 entries are 3-byte records. Each
 * chunk's offset is the running sum of the lengths before it, so chunks lie back to back.
 */
#include "shared/daa/daa_chunk_table.h"

#include "shared/daa/daa_layout.h"

namespace corv {
namespace {

// Reads bit fields least significant bit first.
class BitReader {
 public:
  BitReader(const uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  // REQUIRES: width <= 32. False when the bytes run out.
  bool Take(uint32_t width, uint32_t* value) {
    // A 64-bit accumulator keeps the shift by i defined up to 31. bit_ runs on across calls, so
    // consecutive fields share no byte alignment.
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i, ++bit_) {
      const std::size_t byte = bit_ / 8;
      if (byte >= size_) return false;
      v |= uint64_t((bytes_[byte] >> (bit_ % 8)) & 1u) << i;
    }
    *value = uint32_t(v);
    return true;
  }

 private:
  const uint8_t* bytes_;
  std::size_t size_;
  uint64_t bit_ = 0;
};

}  // namespace

uint32_t DaaLengthWidth(uint32_t chunk_size, uint32_t type_width) {
  // Counts halvings until the chunk size is no longer above the type width: chunk size 65536 with
  // width 8 stops at n = 13, giving 13 - 8 = 5 bits.
  uint32_t n = 0;
  while (n < 32 && (chunk_size >> n) > type_width) ++n;
  const int64_t width = int64_t(n) - int64_t(type_width & ~7u);
  return width < 1 ? 1 : uint32_t(width);
}

uint32_t DaaFormat100Length(uint8_t b0, uint8_t lo, uint8_t hi) {
  int64_t length = int64_t(hi) * 256 + lo;
  if ((b0 & 7) != 0) length += 65536;
  if ((b0 & 8) != 0 && (b0 & 0xF0) != 0) {
    if (b0 & 0x80) length -= 2;
    else if (b0 & 0x40) length -= 12;
    else if (b0 & 0x20) length -= 22;
    else length -= 32;
  }
  return length < 0 ? 0 : uint32_t(length);
}

bool DaaTableExtent(const DaaHeader& h, uint64_t* chunk_count, uint64_t* table_bytes) {
  if (h.format == daa::kFormat110) {
    const uint32_t l = DaaLengthWidth(h.chunk_size, h.type_width);
    // Both widths must fit the 32-bit limit of BitReader::Take. l is at least 1, so the division
    // below is never by zero.
    if (h.type_width > 32 || l > 32) return false;
    *table_bytes = h.data_offset - h.table_offset;
    *chunk_count = *table_bytes * 8 / (l + h.type_width);
  } else {
    *chunk_count = h.image_size / h.chunk_size + (h.image_size % h.chunk_size != 0 ? 1 : 0);
    if (*chunk_count > kDaaMaxTableBytes / 3) return false;
    *table_bytes = *chunk_count * 3;
  }
  return *table_bytes <= kDaaMaxTableBytes;
}

bool DecodeDaaChunkTable(const DaaHeader& h, const uint8_t* table, std::size_t size, uint64_t chunk_count,
                         std::vector<DaaChunk>* out) {
  out->clear();
  out->reserve(chunk_count);
  uint64_t offset = 0;
  if (h.format == daa::kFormat110) {
    const uint32_t l = DaaLengthWidth(h.chunk_size, h.type_width);
    BitReader bits(table, size);
    for (uint64_t i = 0; i < chunk_count; ++i) {
      uint32_t coded = 0, type = 0;
      if (!bits.Take(l, &coded) || !bits.Take(h.type_width, &type)) return false;
      DaaChunk c;
      c.offset = offset;
      // The field holds length - 5; the sum saturates at UINT32_MAX instead of wrapping.
      c.length = uint32_t(uint64_t(coded) + 5 > UINT32_MAX ? UINT32_MAX : coded + 5);
      c.type = c.length >= h.chunk_size ? daa::kChunkStored : int32_t(type);
      offset += c.length;
      out->push_back(c);
    }
    return true;
  }
  if (size < chunk_count * 3) return false;
  for (uint64_t i = 0; i < chunk_count; ++i) {
    const uint8_t* e = table + i * 3;
    DaaChunk c;
    c.offset = offset;
    c.length = DaaFormat100Length(e[0], e[1], e[2]);
    c.type = daa::kChunkPlugin;
    offset += c.length;
    out->push_back(c);
  }
  return true;
}

}  // namespace corv
