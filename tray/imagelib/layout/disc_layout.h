#pragma once
// DISC_LAYOUT: the image library's description of a disc, common to every
// multi-track reader. The bytes are a TRACK_TABLE-like header (all fields u32
// little-endian), the paths and the 120-byte ZELL_TRACK_STRUCTURE entries:
//   0  total length [bytes]
//   4  data file path offset (0: no path, read from the source object)
//   8  entry count
//   12 first entry offset
//   16 description file path offset (0 when none)
//   20 source object slot (always 0 in the bytes here; see DISC_LAYOUT::source)
//   24 reserved, zero up to 64
// A layout built from paths is strlen(data) + strlen(description) + 120 x n
// + 66 bytes: data path at 64, description path after its NUL, entries last.
// A layout without paths is 64 + 120 x n bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/records/layout.h"
#include "tray/imagelib/layout/zell_track.h"

namespace corv {

class ZellRAWFile;

namespace disc_layout {
inline constexpr FieldSpec kTotalLength{0, 4};
inline constexpr FieldSpec kDataPathOffset{4, 4};
inline constexpr FieldSpec kEntryCount{8, 4};
inline constexpr FieldSpec kEntriesOffset{12, 4};
inline constexpr FieldSpec kDescriptionPathOffset{16, 4};
inline constexpr FieldSpec kSource{20, 4};
inline constexpr FieldSpec kReserved{24, 40};
inline constexpr std::size_t kHeaderSize = 64;
inline constexpr FieldSpec kHeader[] = {kTotalLength, kDataPathOffset,   kEntryCount, kEntriesOffset,
                                        kDescriptionPathOffset, kSource, kReserved};
static_assert(fields_are_contiguous(kHeader, kHeaderSize));
}  // namespace disc_layout

// A layout in memory. The bytes are the record above. The source object, a
// pointer on the original platform stored at offset 20, is kept beside the
// bytes: a 64-bit pointer does not fit the 32-bit slot, and a pointer is no
// part of a byte format.
struct DISC_LAYOUT {
  std::vector<uint8_t> bytes;
  // Byte source to read from when the data path offset is 0 (a stream over a
  // physical drive). Not owned; must outlive every image that adopts the layout.
  ZellRAWFile* source = nullptr;
};

// Builds a layout with paths (the readers of description files). An empty
// description path is written as offset 0 (its NUL byte is still reserved).
DISC_LAYOUT BuildDiscLayout(std::string_view data_path, std::string_view description_path,
                            const std::vector<ZELL_TRACK_STRUCTURE>& entries);
// Builds a layout without paths whose sectors come from `source`.
DISC_LAYOUT BuildSourceDiscLayout(ZellRAWFile* source, const std::vector<ZELL_TRACK_STRUCTURE>& entries);

// A layout whose header and paths were checked against the bytes present.
struct DiscLayoutView {
  const uint8_t* bytes = nullptr;
  uint32_t total_length = 0;  // checked: 64 <= total_length <= bytes present
  uint32_t entry_count = 0;
  uint32_t entries_offset = 0;
  std::string_view data_path;         // empty when the offset is 0
  std::string_view description_path;  // empty when the offset is 0
  bool has_data_path = false;

  // True when entry i lies wholly inside the layout.
  bool entry_inside(uint32_t i) const;
  // REQUIRES: entry_inside(i).
  ZELL_TRACK_STRUCTURE entry(uint32_t i) const;
};

// Checks the header: total length at least 64 and within `available`, each
// nonzero path offset inside the layout with its NUL inside too. Entries are
// not checked here (adoption refuses an entry past the end with its own code).
bool ParseDiscLayout(const uint8_t* data, std::size_t available, DiscLayoutView* out);

}  // namespace corv
