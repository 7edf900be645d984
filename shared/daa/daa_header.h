#pragma once
// The DAA header as the reader uses it, read from the first `table offset`
// bytes of the volume stream.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace corv {

struct DaaHeader {
  uint32_t table_offset = 0;   // T [bytes]
  uint32_t format = 0;         // 0x100 or 0x110
  uint64_t data_offset = 0;    // D [bytes in the volume stream]
  uint32_t chunk_size = 0;     // C [bytes]
  uint64_t image_size = 0;     // [bytes]
  uint8_t type_width = 0;      // format 0x110 [bits]
  uint8_t lzma_properties[5] = {};
  // From the descriptors; the last of each type wins.
  std::optional<uint32_t> naming_style;
  std::optional<std::vector<uint32_t>> volume_sizes;
};

// Smallest and largest header the reader accepts [bytes].
inline constexpr uint32_t kDaaMinHeader = 68;
inline constexpr uint32_t kDaaMaxHeader = 1u << 20;
// Largest chunk size accepted [bytes]: chunks are decoded whole in memory.
inline constexpr uint32_t kDaaMaxChunkSize = 64u << 20;

// True when the first 16 bytes hold the NUL-terminated "DAA".
bool IsDaaFirstVolumeSignature(const uint8_t* head16);
// True when they hold "DAA VOL".
bool IsDaaFurtherVolumeSignature(const uint8_t* head16);

// Reads only the descriptors (volume naming and volume list) from the first
// `size` header bytes; fields before them are left alone.
void ParseDaaDescriptors(const uint8_t* header, std::size_t size, DaaHeader* out);

// Reads the whole header; false when the signature, format, sizes or offsets
// are not usable (chunk size 0 or above kDaaMaxChunkSize, a data offset
// before the table).
bool ParseDaaHeader(const uint8_t* header, std::size_t size, DaaHeader* out);

}  // namespace corv
