/*
 * Adopts a disc layout as a CUE-style image. AttachLayout first lets a ZellRAWImage accept the
 * layout, then turns each track-point entry into a CUE_TRACK_ENTRY. It keeps a copy of the layout
 * bytes and the data path, gives the raw image to the base as its source, and lets FinishOpen
 * choose the session. Every failure path closes, and CopyLayout and LayoutSize expose the kept
 * copy.
 */
#include "tray/imagelib/layout/zell_image_file.h"

#include <cstring>
#include <memory>
#include <utility>

#include "shared/records/endian.h"
#include "tray/imagelib/raw/zell_raw_image.h"

namespace corv {
namespace {

// An entry without the data control bit is audio; data modes other than 1 and 2 map to mode 0.
int32_t CueModeOf(const ZELL_TRACK_STRUCTURE& e) {
  if (!e.is_data()) return kCueModeAudio;
  if (e.track_mode == 1) return kCueModeMode1;
  if (e.track_mode == 2) return kCueModeMode2;
  return kCueModeMode0;
}

}  // namespace

ZellImageFile::ZellImageFile() = default;

// Calls this class's Close explicitly so the kept layout is cleared as well as the base state.
ZellImageFile::~ZellImageFile() { ZellImageFile::Close(); }

bool ZellImageFile::Open(const char*, const char*) {
  Close();
  return false;
}

void ZellImageFile::Close() {
  ZellCUEFile::Close();
  layout_.clear();
}

bool ZellImageFile::AttachLayout(const DISC_LAYOUT* layout) {
  // Closing first means a failed attach leaves no tracks or layout from an earlier image.
  Close();
  cancelled_ = 0;
  if (layout == nullptr) return false;
  auto raw = std::make_unique<ZellRAWImage>();
  if (raw->AttachLayout(layout) != kAttachOk) return false;

  // The checks of AttachLayout passed, so the header and entries lie inside.
  DiscLayoutView view;
  ParseDiscLayout(layout->bytes.data(), layout->bytes.size(), &view);
  for (uint32_t i = 0; i < view.entry_count; ++i) {
    const ZELL_TRACK_STRUCTURE e = view.entry(i);
    // Lead-in points such as A0, A1 and A2, and any point outside 1..99, give no CUE track.
    if (!e.is_track_point()) continue;
    CUE_TRACK_ENTRY t;
    t.track = e.point;
    t.session = e.session;
    t.mode = CueModeOf(e);
    t.index_minutes = e.pmin;
    t.index_seconds = e.psec;
    t.index_frames_part = e.pframe;
    // The 150-frame offset is subtracted in 64 bits; for example, start_frames 450 gives
    // index_frames 300.
    t.index_frames = uint32_t(int64_t(e.start_frames) - 150);
    tracks_.push_back(t);
  }
  if (tracks_.empty()) {
    Close();
    return false;
  }
  // Only total_length bytes are kept, not any bytes beyond the record.
  layout_.assign(view.bytes, view.bytes + view.total_length);
  data_path_ = std::string(view.data_path);
  // The raw image's ownership passes to the base before FinishOpen uses it.
  AttachSource(std::move(raw));
  if (!FinishOpen()) {
    Close();
    return false;
  }
  return true;
}

bool ZellImageFile::CopyLayout(uint8_t* buffer) const {
  if (buffer == nullptr || layout_.empty()) return false;
  // The buffer's first u32 is its capacity; a capacity of 300 refuses a 314-byte layout.
  if (load_le32(buffer) < layout_.size()) return false;
  std::memcpy(buffer, layout_.data(), layout_.size());
  return true;
}

uint32_t ZellImageFile::LayoutSize() const { return uint32_t(layout_.size()); }

}  // namespace corv
