/*
 * Presents a UDIF disk image as a seekable, read-only byte stream of the disk it holds. Open opens
 * the file through ZellFile, wraps it in a ZellRawByteSource for the UdifImage decoder, and resets
 * the position. Read and Seek then work on the decoded stream through position_, while
 * last_status_ and failure_ record why the last step failed, for FailureText. Close tears down in
 * reverse: decoder, byte source, then file.
 */
#include "tray/imagelib/udif/zell_udif_file.h"

#include <algorithm>

#include "tray/imagelib/file/stream_position.h"

namespace corv {

ZellUDIFFile::~ZellUDIFFile() {
  // Qualified calls so this class's own versions run while the object is being destroyed.
  if (ZellUDIFFile::IsOpen()) ZellUDIFFile::Close();
}

bool ZellUDIFFile::Open(const char* path, const char* mode) {
  if (IsOpen()) Close();
  last_status_ = UdifStatus::kOk;
  failure_.clear();
  if (!ZellFile::Open(path, mode)) return false;
  bytes_ = std::make_unique<ZellRawByteSource>(*file_, size_);
  last_status_ = image_.Open(bytes_.get());
  if (last_status_ != UdifStatus::kOk) {
    // Saved before Close and restored after, so the reported status is the decoder's whatever
    // Close leaves behind.
    const UdifStatus why = last_status_;
    Close();
    last_status_ = why;
    return false;
  }
  position_ = 0;
  return true;
}

std::size_t ZellUDIFFile::Read(void* buffer, std::size_t count) {
  if (!image_.IsOpen()) return 0;
  std::size_t done = 0;
  last_status_ = image_.Read(uint64_t(position_), static_cast<uint8_t*>(buffer), count, &done);
  // Only an unsupported block gets its own message; other failures fall back to UdifStatusText in
  // FailureText.
  if (last_status_ == UdifStatus::kUnsupportedBlock) {
    failure_ = std::string("the disk image holds ") + image_.unsupported_kind() +
               "-compressed blocks, which cannot be decoded";
  }
  // Advances by the bytes actually produced, so after a short read the position is the first byte
  // not delivered.
  position_ += int64_t(done);
  return done;
}

int ZellUDIFFile::Seek(int64_t offset, int origin) {
  const int64_t size = int64_t(image_.Size());
  int64_t base;
  switch (origin) {
    case kSeekStart: base = 0; break;
    case kSeekCurrent: base = position_; break;
    case kSeekEnd: base = size; break;
    default: return 1;
  }
  int64_t target;
  // When OffsetPosition cannot form base + offset, the target saturates: to 0 for a negative
  // offset, otherwise to the end, so Seek(INT64_MAX, kSeekCurrent) at position 10 lands at the
  // stream size.
  if (!OffsetPosition(base, offset, &target)) target = offset < 0 ? 0 : size;
  position_ = std::clamp<int64_t>(target, 0, size);
  return 0;
}

void ZellUDIFFile::Close() {
  image_.Close();
  bytes_.reset();
  position_ = 0;
  ZellFile::Close();
}

const char* ZellUDIFFile::FailureText() const {
  if (last_status_ == UdifStatus::kOk) return nullptr;
  if (!failure_.empty()) return failure_.c_str();
  return UdifStatusText(last_status_);
}

}  // namespace corv
