/*
 * Builds disc-layout byte records and parses them back into a checked view. Both builders go
 * through LayOut, which sizes the buffer as the 64-byte header plus a path area plus the 120-byte
 * entries, writes the total length, entry count and entries offset, and encodes the entries after
 * the path area. BuildDiscLayout then fills in the path offsets and text. ParseDiscLayout reads
 * the header back into a DiscLayoutView, and entry_inside must hold before entry reads an entry.
 */
#include "tray/imagelib/layout/disc_layout.h"

#include <cstring>

#include "shared/records/endian.h"

namespace corv {

using namespace disc_layout;

namespace {

// Header and entries of a layout whose variable part starts with `paths_size`
// bytes of paths at offset 64.
DISC_LAYOUT LayOut(std::size_t paths_size, const std::vector<ZELL_TRACK_STRUCTURE>& entries) {
  DISC_LAYOUT layout;
  const std::size_t entries_at = kHeaderSize + paths_size;
  // assign zeroes every byte, so the reserved bytes, the source slot, any path offset left unset
  // and each path's NUL terminator are 0. Example: paths_size 10 and 2 entries give 64 + 10 + 240
  // = 314 bytes.
  layout.bytes.assign(entries_at + zell_track::kSize * entries.size(), 0);
  uint8_t* b = layout.bytes.data();
  store_le32(b + kTotalLength.offset, uint32_t(layout.bytes.size()));
  store_le32(b + kEntryCount.offset, uint32_t(entries.size()));
  store_le32(b + kEntriesOffset.offset, uint32_t(entries_at));
  for (std::size_t i = 0; i < entries.size(); ++i) encode_zell_track(entries[i], b + entries_at + i * zell_track::kSize);
  return layout;
}

// The NUL-terminated string at `offset`, or false when it or its NUL lies
// outside [0, length).
bool PathAt(const uint8_t* data, uint32_t length, uint32_t offset, std::string_view* out) {
  // Rejecting offset >= length first keeps length - offset from wrapping in the memchr size.
  if (offset >= length) return false;
  const void* nul = std::memchr(data + offset, 0, length - offset);
  if (nul == nullptr) return false;
  *out = std::string_view(reinterpret_cast<const char*>(data + offset),
                          std::size_t(static_cast<const uint8_t*>(nul) - (data + offset)));
  return true;
}

}  // namespace

DISC_LAYOUT BuildDiscLayout(std::string_view data_path, std::string_view description_path,
                            const std::vector<ZELL_TRACK_STRUCTURE>& entries) {
  // The 2 reserves one NUL per path. Example: "a.mdf" and "a.mds" give paths_size 12, data path at
  // 64, description at 70 and entries at 76.
  DISC_LAYOUT layout = LayOut(data_path.size() + description_path.size() + 2, entries);
  uint8_t* b = layout.bytes.data();
  const std::size_t data_at = kHeaderSize;
  const std::size_t description_at = data_at + data_path.size() + 1;
  // The data path offset is written even for an empty path, so ParseDiscLayout then reports
  // has_data_path with an empty string.
  store_le32(b + kDataPathOffset.offset, uint32_t(data_at));
  std::memcpy(b + data_at, data_path.data(), data_path.size());
  if (!description_path.empty()) {
    store_le32(b + kDescriptionPathOffset.offset, uint32_t(description_at));
    std::memcpy(b + description_at, description_path.data(), description_path.size());
  }
  return layout;
}

DISC_LAYOUT BuildSourceDiscLayout(ZellRAWFile* source, const std::vector<ZELL_TRACK_STRUCTURE>& entries) {
  // With no path area, entries begin at 64 and the data path offset stays 0, which marks the
  // layout as read from `source`.
  DISC_LAYOUT layout = LayOut(0, entries);
  layout.source = source;
  return layout;
}

bool DiscLayoutView::entry_inside(uint32_t i) const {
  // The sum is done in 64 bits so a large offset or index cannot wrap below total_length. Example:
  // entries_offset 64 and total_length 304 admit entries 0 and 1 (64 + 240 = 304) but not entry 2.
  return uint64_t(entries_offset) + uint64_t(zell_track::kSize) * (uint64_t(i) + 1) <= total_length;
}

ZELL_TRACK_STRUCTURE DiscLayoutView::entry(uint32_t i) const {
  // There is no bounds check here; callers rely on entry_inside.
  return decode_zell_track(bytes + entries_offset + std::size_t(i) * zell_track::kSize);
}

bool ParseDiscLayout(const uint8_t* data, std::size_t available, DiscLayoutView* out) {
  if (data == nullptr || available < kHeaderSize) return false;
  DiscLayoutView v;
  v.bytes = data;
  v.total_length = load_le32(data + kTotalLength.offset);
  // Later path searches are bounded by total_length, so this check keeps them inside the bytes
  // present.
  if (v.total_length < kHeaderSize || v.total_length > available) return false;
  v.entry_count = load_le32(data + kEntryCount.offset);
  v.entries_offset = load_le32(data + kEntriesOffset.offset);
  const uint32_t data_path_at = load_le32(data + kDataPathOffset.offset);
  const uint32_t description_at = load_le32(data + kDescriptionPathOffset.offset);
  if (data_path_at != 0) {
    if (!PathAt(data, v.total_length, data_path_at, &v.data_path)) return false;
    v.has_data_path = true;
  }
  // A zero description offset leaves description_path empty; there is no separate flag for it.
  if (description_at != 0 && !PathAt(data, v.total_length, description_at, &v.description_path)) return false;
  *out = v;
  return true;
}

}  // namespace corv
