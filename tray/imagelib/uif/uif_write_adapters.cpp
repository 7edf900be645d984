/*
 * Adapts the writer's source and target interfaces. ImageObjectSource rewinds an open image in
 * total_size, reads it sequentially, and hands over any embedded table and descriptor.
 * CallbackSource turns each request into a callback operation and keeps its own read offset.
 * ImageObjectTarget appends at its tracked end, allows reading back, and seeks to the end again
 * before the next append.
 */
#include "tray/imagelib/uif/uif_write_adapters.h"

#include <limits>

#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tray/imagelib/file/zell_raw_file.h"

namespace corv {

bool ImageObjectSource::total_size(uint64_t* out) {
  // The size is found by seeking to the end; the rewind below is what makes read_next start at
  // byte 0, so total_size must come before the first read.
  if (!image_.IsOpen() || image_.Seek(0, kSeekEnd) != 0) return false;
  const int64_t end = image_.Tell();
  if (end < 0 || image_.Seek(0, kSeekStart) != 0 || image_.Tell() != 0) return false;
  *out = uint64_t(end);
  return true;
}

// A short read counts as failure.
bool ImageObjectSource::read_next(uint8_t* out, size_t length) { return image_.Read(out, length) == length; }

bool ImageObjectSource::track_table(std::vector<uint8_t>* out) {
  // An empty table means none was embedded.
  if (table_.empty()) return false;
  *out = table_;
  return true;
}

bool ImageObjectSource::descriptor(uint32_t* kind, std::vector<uint8_t>* out) {
  if (!descriptor_) return false;
  *kind = descriptor_->kind;
  *out = descriptor_->bytes;
  return true;
}

bool CallbackSource::total_size(uint64_t* out) {
  uint64_t total = 0;
  if (callback_(user_data_, kUifSourceTotalSize, &total, sizeof total) == 0) return false;
  *out = total;
  return true;
}

bool CallbackSource::read_next(uint8_t* out, size_t length) {
  // The request's count is 32-bit, so larger lengths are refused rather than truncated.
  if (length > std::numeric_limits<uint32_t>::max()) return false;
  UifSourceReadRequest request;
  request.destination = out;
  request.offset = offset_;
  request.byte_count = uint32_t(length);
  if (callback_(user_data_, kUifSourceRead, &request, sizeof request) == 0) return false;
  // The callback must report the full count; the offset advances only after a complete read.
  if (request.byte_count != length) return false;
  offset_ += length;
  return true;
}

bool CallbackSource::track_table(std::vector<uint8_t>* out) {
  std::vector<uint8_t> buffer(kUifSourceTableCapacity, 0);
  // The buffer is zero-filled, so a callback that writes nothing gives length 0, which is
  // rejected.
  if (callback_(user_data_, kUifSourceTrackTable, buffer.data(), uint32_t(buffer.size())) == 0) return false;
  const uint32_t length = load_le32(buffer.data());
  // The leading little-endian length must cover at least the table header and fit the 64 KiB
  // buffer.
  if (length < track_table::kHeaderSize || length > buffer.size()) return false;
  buffer.resize(length);
  *out = std::move(buffer);
  return true;
}

bool CallbackSource::descriptor(uint32_t* kind, std::vector<uint8_t>* out) {
  std::vector<uint8_t> buffer(kUifSourceDescriptorCapacity, 0);
  UifSourceDescriptorRequest request;
  request.buffer = buffer.data();
  request.length = uint32_t(buffer.size());
  if (callback_(user_data_, kUifSourceDescriptor, &request, sizeof request) == 0) return false;
  // On entry `length` is the capacity; on return, the bytes filled.
  if (request.length > buffer.size()) return false;
  buffer.resize(request.length);
  *kind = request.kind;
  *out = std::move(buffer);
  return true;
}

bool ImageObjectTarget::append(const uint8_t* data, size_t length) {
  if (!at_end_) {
    // After read_at has moved the position, seek back to size_ once; at_end_ spares a seek on
    // every append.
    if (image_.Seek(int64_t(size_), kSeekStart) != 0 || image_.Tell() != int64_t(size_)) return false;
    at_end_ = true;
  }
  const size_t written = image_.Write(data, length);
  // size_ grows by what was actually written, even when the write is short.
  size_ += written;
  return written == length;
}

bool ImageObjectTarget::read_at(uint64_t offset, uint8_t* out, size_t length) {
  // Written so it cannot overflow: with size_ 100, offset 90 and length 20, 20 > 10 rejects it.
  if (offset > size_ || length > size_ - offset) return false;
  // Cleared before seeking, so even a failed seek makes the next append reposition.
  at_end_ = false;
  if (image_.Seek(int64_t(offset), kSeekStart) != 0 || image_.Tell() != int64_t(offset)) return false;
  return image_.Read(out, length) == length;
}

}  // namespace corv
