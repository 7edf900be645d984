/*
 * Converts between MountPoint values and the byte records of mount_records.h in both directions.
 * The build_* functions make requests the way a caller would, and write_mount_points makes the
 * answer. The parse_* functions read both kinds of record, checking through slice that every
 * offset and length lies inside the given bytes. Names are converted between UTF-8 and UTF-16LE at
 * each boundary.
 */
#include "driver/platform/mount/mount_records.h"

#include <algorithm>
#include <cstring>

#include "shared/text/utf16.h"
#include "shared/records/endian.h"

namespace corv::platform {
namespace {

// Text that does not convert gives no bytes, so its field comes out empty.
std::vector<uint8_t> wide_bytes(const std::string& text) {
  auto wide = utf8_to_utf16(text);
  return utf16_bytes(wide ? std::u16string_view(*wide) : std::u16string_view());
}

// The bytes [offset, offset + length) of `bytes`, when they lie inside it.
bool slice(std::span<const uint8_t> bytes, uint64_t offset, uint64_t length, std::span<const uint8_t>* out) {
  // Checking the offset first and then comparing the length with size - offset cannot overflow,
  // where offset + length could for values read from a request.
  if (offset > bytes.size() || length > bytes.size() - offset) return false;
  *out = bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  return true;
}

bool name_at(std::span<const uint8_t> bytes, uint64_t offset, uint64_t length, std::string* name) {
  std::span<const uint8_t> raw;
  // An odd length is refused, since each UTF-16 unit takes two bytes.
  if (length % 2 != 0 || !slice(bytes, offset, length, &raw)) return false;
  *name = utf16_to_utf8(utf16_from_bytes(raw));
  return true;
}

void append(std::vector<uint8_t>* out, const std::vector<uint8_t>& part) { out->insert(out->end(), part.begin(), part.end()); }

// Reads one MOUNTMGR_MOUNT_POINT at `at`, its names relative to `base`.
bool read_mount_point(std::span<const uint8_t> base, std::size_t at, MountPoint* point) {
  namespace M = mount_point;
  // The whole 24-byte entry must lie inside base; its offsets count from base's start, not from
  // the entry.
  if (at > base.size() || base.size() - at < M::kSize) return false;
  const uint8_t* p = base.data() + at;
  std::span<const uint8_t> id;
  if (!name_at(base, load_le32(p + M::kLinkOffset.offset), load_le16(p + M::kLinkLength.offset),
               &point->symbolic_link) ||
      !slice(base, load_le32(p + M::kUniqueIdOffset.offset), load_le16(p + M::kUniqueIdLength.offset), &id) ||
      !name_at(base, load_le32(p + M::kDeviceOffset.offset), load_le16(p + M::kDeviceLength.offset),
               &point->device_name)) {
    return false;
  }
  // The unique id is raw bytes, so it has no even-length rule.
  point->unique_id.assign(id.begin(), id.end());
  return true;
}

}  // namespace

std::vector<uint8_t> build_mount_point_input(const MountPoint& criteria) {
  namespace M = mount_point;
  std::vector<uint8_t> link = wide_bytes(criteria.symbolic_link);
  std::vector<uint8_t> device = wide_bytes(criteria.device_name);
  std::vector<uint8_t> out(M::kSize, 0);
  uint32_t at = M::kSize;
  auto place = [&](FieldSpec offset, FieldSpec length, std::size_t size) {
    // An empty field gets offset 0, which marks it as no criterion.
    store_le32(out.data() + offset.offset, size != 0 ? at : 0);
    store_le16(out.data() + length.offset, static_cast<uint16_t>(size));
    at += static_cast<uint32_t>(size);
  };
  place(M::kLinkOffset, M::kLinkLength, link.size());
  place(M::kUniqueIdOffset, M::kUniqueIdLength, criteria.unique_id.size());
  place(M::kDeviceOffset, M::kDeviceLength, device.size());
  append(&out, link);
  append(&out, criteria.unique_id);
  append(&out, device);
  return out;
}

std::vector<uint8_t> build_create_point_input(const std::string& symbolic_link, const std::string& device_name) {
  namespace C = create_point_input;
  std::vector<uint8_t> link = wide_bytes(symbolic_link);
  std::vector<uint8_t> device = wide_bytes(device_name);
  std::vector<uint8_t> out(C::kSize, 0);
  // The names follow the 8-byte record directly; for example, a 28-byte link gives link offset 8
  // and device offset 36.
  store_le16(out.data() + C::kLinkOffset.offset, static_cast<uint16_t>(C::kSize));
  store_le16(out.data() + C::kLinkLength.offset, static_cast<uint16_t>(link.size()));
  store_le16(out.data() + C::kDeviceOffset.offset, static_cast<uint16_t>(C::kSize + link.size()));
  store_le16(out.data() + C::kDeviceLength.offset, static_cast<uint16_t>(device.size()));
  append(&out, link);
  append(&out, device);
  return out;
}

bool parse_mount_point_input(std::span<const uint8_t> bytes, MountPoint* criteria) {
  return read_mount_point(bytes, 0, criteria);
}

bool parse_create_point_input(std::span<const uint8_t> bytes, std::string* symbolic_link, std::string* device_name) {
  namespace C = create_point_input;
  if (bytes.size() < C::kSize) return false;
  const uint8_t* p = bytes.data();
  return name_at(bytes, load_le16(p + C::kLinkOffset.offset), load_le16(p + C::kLinkLength.offset), symbolic_link) &&
         name_at(bytes, load_le16(p + C::kDeviceOffset.offset), load_le16(p + C::kDeviceLength.offset), device_name);
}

// All entries come first, then each entry's link, id and device bytes in turn. For example, one
// point with a 28-byte link, id and device puts them at 32, 60 and 88, for 116 bytes in all.
uint32_t write_mount_points(const std::vector<MountPoint>& points, std::span<uint8_t> out) {
  namespace M = mount_point;
  namespace P = mount_points;
  std::vector<uint8_t> answer(P::kHeaderSize + M::kSize * points.size(), 0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    uint8_t* entry = answer.data() + P::kHeaderSize + M::kSize * i;
    std::vector<uint8_t> link = wide_bytes(points[i].symbolic_link);
    std::vector<uint8_t> device = wide_bytes(points[i].device_name);
    auto place = [&](FieldSpec offset, FieldSpec length, const std::vector<uint8_t>& part) {
      // The offset written is the answer's current length, which is exactly where part is appended
      // next.
      store_le32(entry + offset.offset, static_cast<uint32_t>(answer.size()));
      store_le16(entry + length.offset, static_cast<uint16_t>(part.size()));
      append(&answer, part);
      entry = answer.data() + P::kHeaderSize + M::kSize * i;  // append may have moved the buffer
    };
    place(M::kLinkOffset, M::kLinkLength, link);
    place(M::kUniqueIdOffset, M::kUniqueIdLength, points[i].unique_id);
    place(M::kDeviceOffset, M::kDeviceLength, device);
  }
  const uint32_t size = static_cast<uint32_t>(answer.size());
  store_le32(answer.data() + P::kSize.offset, size);
  store_le32(answer.data() + P::kCount.offset, static_cast<uint32_t>(points.size()));
  // A buffer that is too small gets only the first 8 bytes (size and count), or fewer if it is
  // smaller still. The full size is returned either way, so the caller can tell.
  const std::size_t count = out.size() >= answer.size() ? answer.size() : std::min(out.size(), P::kHeaderSize);
  if (count != 0) std::memcpy(out.data(), answer.data(), count);
  return size;
}

bool parse_mount_points(std::span<const uint8_t> bytes, std::vector<MountPoint>* points) {
  namespace P = mount_points;
  points->clear();
  if (bytes.size() < P::kHeaderSize) return false;
  const uint32_t count = load_le32(bytes.data() + P::kCount.offset);
  // A count larger than the bytes after the header can hold fails before any entry is read.
  if (count > (bytes.size() - P::kHeaderSize) / mount_point::kSize) return false;
  for (uint32_t i = 0; i < count; ++i) {
    MountPoint point;
    if (!read_mount_point(bytes, P::kHeaderSize + mount_point::kSize * i, &point)) return false;
    points->push_back(std::move(point));
  }
  return true;
}

}  // namespace corv::platform
