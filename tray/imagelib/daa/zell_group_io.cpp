/*
 * Joins pieces of files into one stream. OpenEntries gives each entry its stream offset as the
 * running sum of the lengths before it. Read walks the entries in order and passes the part of the
 * request inside each one to ReadPiece, which derived groups may replace. Seek clamps the position
 * to 0..size.
 */
#include "tray/imagelib/daa/zell_group_io.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "tray/imagelib/file/stream_position.h"

namespace corv {

ZellGroupIO::~ZellGroupIO() { ZellGroupIO::Close(); }

// The base group cannot open from a path; a derived group builds its entries and calls
// OpenEntries.
bool ZellGroupIO::Open(const char*, const char*) { return false; }

bool ZellGroupIO::OpenEntries(std::vector<ZellGroupEntry> entries, const char* mode) {
  Close();
  if (mode == nullptr || std::strlen(mode) > 19 || entries.empty()) return false;
  mode_ = mode;
  uint64_t at = 0;
  for (ZellGroupEntry& e : entries) {
    // E.g. lengths 500, 300, 200 give stream offsets 0, 500, 800 and a size of 1000.
    e.stream_offset = at;
    at += e.length;
  }
  entries_ = std::move(entries);
  size_ = at;
  position_ = 0;
  return true;
}

void ZellGroupIO::Close() {
  entries_.clear();
  mode_.clear();
  position_ = 0;
  size_ = 0;
}

int ZellGroupIO::Seek(int64_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case kSeekStart: base = 0; break;
    case kSeekCurrent: base = position_; break;
    case kSeekEnd: base = int64_t(size_); break;
    default: return 1;
  }
  int64_t target;
  // A target that overflows goes to 0 or to the end, depending on the offset's sign.
  if (!OffsetPosition(base, offset, &target)) target = offset < 0 ? 0 : int64_t(size_);
  position_ = std::clamp<int64_t>(target, 0, int64_t(size_));
  return 0;
}

std::size_t ZellGroupIO::Read(void* buffer, std::size_t element_size, std::size_t count) {
  if (element_size != 0 && count > SIZE_MAX / element_size) return 0;
  std::size_t wanted = element_size * count;
  auto* out = static_cast<uint8_t*>(buffer);
  std::size_t done = 0;
  for (ZellGroupEntry& e : entries_) {
    if (wanted == 0) break;
    const uint64_t at = uint64_t(position_);
    // Only the entry holding the current position is read. After a full piece the position sits at
    // the next entry's offset, so that entry matches on the next pass. A zero-length entry never
    // matches.
    if (at >= e.stream_offset + e.length || at < e.stream_offset) continue;
    const uint64_t within = at - e.stream_offset;
    const std::size_t n = std::size_t(std::min<uint64_t>(wanted, e.length - within));
    const std::size_t got = ReadPiece(e, within, out + done, n);
    done += got;
    position_ += int64_t(got);
    wanted -= got;
    // A short piece ends the read, leaving the position just after the bytes that were read.
    if (got != n) break;
  }
  return done;
}

std::size_t ZellGroupIO::ReadPiece(ZellGroupEntry& entry, uint64_t offset, void* buffer, std::size_t length) {
  const std::unique_ptr<ZellRAWFile> file(OpenRawFile(entry.name.c_str(), "rb"));
  if (!file) return 0;
  if (file->Seek(int64_t(entry.data_offset + offset), kSeekStart) != 0) return 0;
  return file->Read(buffer, 1, length);
}

}  // namespace corv
