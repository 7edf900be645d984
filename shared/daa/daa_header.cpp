/*
 * Checks the first volume's header and copies the fields the reader uses into DaaHeader. It then
 * walks the type-length descriptors after those fields for the naming style and the volume list.
 * ParseDaaHeader calls ParseDaaDescriptors last, once the fixed fields pass; ParseDaaDescriptors
 * is also called alone where only the volume set matters.
 */
#include "shared/daa/daa_header.h"

#include <cstring>

#include "shared/daa/daa_layout.h"
#include "shared/records/endian.h"

namespace corv {

// The compared lengths include the literal's NUL. "DAA VOL" therefore fails the first test,
// because its byte 3 is a space, and the two tests never both hold.
bool IsDaaFirstVolumeSignature(const uint8_t* head16) { return std::memcmp(head16, "DAA", 4) == 0; }
bool IsDaaFurtherVolumeSignature(const uint8_t* head16) { return std::memcmp(head16, "DAA VOL", 8) == 0; }

void ParseDaaDescriptors(const uint8_t* header, std::size_t size, DaaHeader* out) {
  std::size_t at = daa::kDescriptorsStart;
  while (at + daa::kDescriptorHeadSize <= size) {
    const uint32_t type = load_le32(header + at);
    const uint32_t length = load_le32(header + at + 4);
    const std::size_t end = length <= size - at ? at + length : size;  // a descriptor is read no further than the header
    if (type == daa::kDescriptorNaming && at + daa::kNamingStyle.end() <= end) {
      out->naming_style = load_le32(header + at + daa::kNamingStyle.offset);
    } else if (type == daa::kDescriptorVolumes && at + daa::kVolumeCount.end() <= end) {
      const uint32_t count = load_le32(header + at + daa::kVolumeCount.offset);
      std::vector<uint32_t> sizes;
      std::size_t entry = at + daa::kVolumeEntriesStart;
      // Entries are 5 bytes apart from offset 16. The loop stops at the stated count or at the
      // descriptor's clamped end, whichever comes first.
      for (uint32_t i = 0; i < count && entry + daa::kVolumeEntrySize <= end; ++i, entry += daa::kVolumeEntrySize) {
        sizes.push_back(load_le32(header + entry));
      }
      out->volume_sizes = std::move(sizes);
    }
    if (length < daa::kDescriptorHeadSize) break;  // would never move on
    at += length;
  }
}

bool ParseDaaHeader(const uint8_t* header, std::size_t size, DaaHeader* out) {
  *out = DaaHeader{};
  // At least 68 bytes covers every fixed field up to the LZMA properties. out was reset just
  // above, so any failure leaves defaults.
  if (size < kDaaMinHeader || !IsDaaFirstVolumeSignature(header)) return false;
  out->table_offset = load_le32(header + daa::kTableOffset.offset);
  out->format = load_le32(header + daa::kFormat.offset);
  const uint32_t data_field = load_le32(header + daa::kDataOffset.offset);
  const uint32_t chunk_field = load_le32(header + daa::kChunkSize.offset);
  out->image_size = load_le64(header + daa::kImageSize.offset);
  if (out->format == daa::kFormat110) {
    out->data_offset = data_field & 0xFFFFFFu;
    // A field of 0x004 gives 4 x 16384 = 65536 bytes; bits above the low 12 are ignored.
    out->chunk_size = (chunk_field & 0xFFFu) * daa::kChunkUnit110;
    out->type_width = header[daa::kTypeWidth.offset];
    std::memcpy(out->lzma_properties, header + daa::kLzmaProperties.offset, 5);
  } else if (out->format == daa::kFormat100) {
    out->data_offset = data_field;
    out->chunk_size = chunk_field;
  } else {
    return false;
  }
  if (out->chunk_size == 0 || out->chunk_size > kDaaMaxChunkSize) return false;
  if (out->data_offset < out->table_offset) return false;
  ParseDaaDescriptors(header, size, out);
  return true;
}

}  // namespace corv
