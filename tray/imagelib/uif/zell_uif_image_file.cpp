#include "tray/imagelib/uif/zell_uif_image_file.h"

#include <cstring>
#include <utility>

#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "shared/uif/tag.h"

namespace corv {

ZellUIFImageFile::ZellUIFImageFile() = default;

ZellUIFImageFile::~ZellUIFImageFile() { ZellUIFImageFile::Close(); }

void ZellUIFImageFile::Close() {
  // The raw image over the layout reads from io_: release it first.
  ZellImageFile::Close();
  io_.reset();
}

bool ZellUIFImageFile::Open(const char* path, const char* mode) {
  Close();
  error_code_ = 0;
  auto container = std::make_unique<ZellUIFFile>();
  container->SetHook(hook_, hook_data_);
  if (!container->Open(path, mode)) {
    error_code_ = container->ErrorCode();
    cancelled_ = container->Cancelled() ? 1 : 0;
    return false;
  }
  std::vector<uint8_t> table;
  if (!container->ReadSection(kUifTagTrackTable, &table)) return false;
  auto io = std::make_unique<ZellUIFIO>();
  io->Attach(std::move(container));
  const std::optional<DISC_LAYOUT> layout = UifTrackTableToLayout(table, io.get());
  if (!layout) return false;
  // AttachLayout closes this object first, which must not take `io` with it.
  if (!AttachLayout(&*layout)) return false;
  io_ = std::move(io);
  return true;
}

std::optional<DISC_LAYOUT> UifTrackTableToLayout(const std::vector<uint8_t>& table, ZellRAWFile* source) {
  if (table.size() < track_table::kHeaderSize) return std::nullopt;
  const uint32_t table_length = load_le32(table.data() + track_table::kTableLength.offset);
  const uint32_t count = load_le32(table.data() + track_table::kEntryCount.offset);
  const uint32_t entries_at = load_le32(table.data() + track_table::kEntriesOffset.offset);
  const uint64_t entries_end = uint64_t(entries_at) + uint64_t(count) * zvx_track::kSize;
  if (table_length > table.size() || entries_end > table_length) return std::nullopt;
  const uint64_t total = uint64_t(count) * zell_track::kSize + disc_layout::kHeaderSize;
  if (total > UINT32_MAX) return std::nullopt;

  DISC_LAYOUT layout;
  layout.source = source;
  layout.bytes.assign(total, 0);
  uint8_t* header = layout.bytes.data();
  store_le32(header + disc_layout::kTotalLength.offset, uint32_t(total));
  store_le32(header + disc_layout::kEntryCount.offset, count);
  store_le32(header + disc_layout::kEntriesOffset.offset, uint32_t(disc_layout::kHeaderSize));
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* entry = header + disc_layout::kHeaderSize + size_t(i) * zell_track::kSize;
    std::memcpy(entry, table.data() + entries_at + size_t(i) * zvx_track::kSize, zvx_track::kSize);
    store_le32(entry + zell_track::kPregap.offset, zell_track::kDefaultPregap);
    // Not every track-table builder fills the start frames (the NRG one
    // leaves 0), and the layout image takes its tracks' index times from
    // them: give track and lead-out entries their address.
    const ZELL_TRACK_STRUCTURE e = decode_zell_track(entry);
    if (e.adr() == 1 && (e.is_track_point() || e.point == zvx_track::kPointLeadOut)) {
      store_le32(entry + zell_track::kStartFrames.offset, e.address_frames());
    }
  }
  return layout;
}

}  // namespace corv
