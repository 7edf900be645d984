/*
 * Parses MOUNT_REQUEST and TRACK_TABLE records received from outside into views, and builds
 * requests in the layouts those parsers accept. parse_mount_request checks the header, then passes
 * any form other than 0 to parse_track_table, and form 2 also to parse_data_file_list. The views
 * hold pointers and string_views into the input, so the buffer must outlive them. file() and
 * entry() rely on those earlier checks and bound nothing themselves.
 */
#include "shared/records/mount_request.h"

#include <cstring>

#include "shared/records/data_file_list.h"
#include "shared/records/endian.h"
#include "shared/records/record_strings.h"

namespace corv {

uint32_t TrackTableView::entries_inside() const {
  // Returning early keeps the unsigned subtraction below from going under zero.
  if (entries_offset >= table_length) return 0;
  const uint64_t room = (table_length - entries_offset) / zvx_track::kSize;
  // Only whole entries count: with 68-byte entries, a 200-byte table with entries at 64 has room
  // for 136 / 68 = 2, so an entry count of 5 yields 2.
  return room < entry_count ? uint32_t(room) : entry_count;
}

TrackTableView::DataFile TrackTableView::file(uint32_t i) const {
  const uint8_t* e = bytes + file_list_offset + std::size_t(i) * data_file_list::kEntrySize;
  DataFile f;
  // Dereferenced unchecked because parse_data_file_list already found each path's NUL inside the
  // table.
  f.path = *string_inside(bytes, table_length, load_le32(e + data_file_list::kEntryPathOffset.offset));
  f.base = load_le64(e + data_file_list::kEntryBase.offset);
  return f;
}

ZVX_TRACK_STRUCTURE TrackTableView::entry(uint32_t i) const {
  return decode_zvx_track(bytes + entries_offset + std::size_t(i) * zvx_track::kSize);
}

NTSTATUS parse_track_table(const uint8_t* data, std::size_t available, TrackTableView* out) {
  using namespace track_table;
  if (data == nullptr || available < kTableLength.end()) return kMalformedRecordStatus;
  const uint32_t table_length = load_le32(data + kTableLength.offset);
  if (table_length > available) return kMalformedRecordStatus;
  TrackTableView v;
  v.bytes = data;
  v.table_length = table_length;
  // A table shorter than the header keeps only its length; counts, offsets and paths stay at their
  // defaults.
  if (table_length >= kHeaderSize) {
    v.entry_count = load_le32(data + kEntryCount.offset);
    v.entries_offset = load_le32(data + kEntriesOffset.offset);
    auto data_path = string_inside(data, table_length, load_le32(data + kDataPathOffset.offset));
    if (!data_path) return kMalformedRecordStatus;
    v.data_path = *data_path;
    const uint32_t descriptor_offset = load_le32(data + kDescriptorPathOffset.offset);
    if (descriptor_offset != 0) {
      auto descriptor = string_inside(data, table_length, descriptor_offset);
      if (!descriptor) return kMalformedRecordStatus;
      v.descriptor_path = *descriptor;
    }
  }
  *out = v;
  return STATUS_SUCCESS;
}

NTSTATUS parse_mount_request(const uint8_t* data, std::size_t passed, MountRequestView* out) {
  using namespace mount_request;
  if (data == nullptr || passed < kHeaderSize) return kMalformedRecordStatus;
  MountRequestView v;
  v.length = load_le32(data + kLength.offset);
  if (v.length < kHeaderSize || v.length > passed) return kMalformedRecordStatus;
  v.drive_id = load_le32(data + kDriveId.offset);
  v.form = data[kForm.offset];
  if (v.is_table_form()) {
    // The table is bounded by the record's own length, not by the bytes passed.
    NTSTATUS s = parse_track_table(data + kPayloadOffset, v.length - kPayloadOffset, &v.table);
    if (nt_success(s) && v.is_multi_file_form()) s = parse_data_file_list(&v.table);
    if (!nt_success(s)) return s;
  } else {
    auto path = string_inside(data, v.length, kPayloadOffset);
    if (!path) return kMalformedRecordStatus;
    v.path = *path;
    // Path "a.iso" in an 18-byte request (5 + 13) has no password; in a 20-byte one, 18 < 20, so
    // the password is read from offset 15, just past the path's NUL.
    if (path->size() + kPathSlack < v.length) {
      auto password = string_inside(data, v.length, kPayloadOffset + path->size() + 1);
      if (!password) return kMalformedRecordStatus;
      v.password = *password;
    }
  }
  *out = v;
  return STATUS_SUCCESS;
}

std::vector<uint8_t> build_path_mount_request(uint32_t drive_id, std::string_view path,
                                              std::optional<std::string_view> password) {
  using namespace mount_request;
  // The zero-filled vector supplies every NUL and the trailing zeros, so only the string bytes are
  // copied.
  const std::size_t length =
      password ? path.size() + password->size() + kPathSlack + 1 : path.size() + kPathSlack;
  std::vector<uint8_t> r(length, 0);
  store_le32(r.data() + kLength.offset, uint32_t(length));
  store_le32(r.data() + kDriveId.offset, drive_id);
  r[kForm.offset] = kFormPath;
  std::memcpy(r.data() + kPayloadOffset, path.data(), path.size());
  if (password) std::memcpy(r.data() + kPayloadOffset + path.size() + 1, password->data(), password->size());
  return r;
}

std::vector<uint8_t> build_table_mount_request(uint32_t drive_id, std::string_view data_path,
                                               std::string_view descriptor_path,
                                               const std::vector<ZVX_TRACK_STRUCTURE>& entries) {
  using namespace track_table;
  // 78 is the 9-byte request header, the 64-byte table header, two NULs and the 3-byte tail; the
  // table length below is the request length minus 9 and 3.
  const std::size_t length = data_path.size() + descriptor_path.size() + zvx_track::kSize * entries.size() + 78;
  std::vector<uint8_t> r(length, 0);
  store_le32(r.data() + mount_request::kLength.offset, uint32_t(length));
  store_le32(r.data() + mount_request::kDriveId.offset, drive_id);
  r[mount_request::kForm.offset] = mount_request::kFormTable;
  uint8_t* t = r.data() + mount_request::kPayloadOffset;
  const std::size_t data_at = kHeaderSize;
  const std::size_t descriptor_at = data_at + data_path.size() + 1;
  const std::size_t entries_at = descriptor_at + descriptor_path.size() + 1;
  store_le32(t + kTableLength.offset, uint32_t(length - 12));
  store_le32(t + kDataPathOffset.offset, uint32_t(data_at));
  store_le32(t + kEntryCount.offset, uint32_t(entries.size()));
  store_le32(t + kEntriesOffset.offset, uint32_t(entries_at));
  store_le32(t + kDescriptorPathOffset.offset, uint32_t(descriptor_at));
  std::memcpy(t + data_at, data_path.data(), data_path.size());
  std::memcpy(t + descriptor_at, descriptor_path.data(), descriptor_path.size());
  for (std::size_t i = 0; i < entries.size(); ++i) encode_zvx_track(entries[i], t + entries_at + i * zvx_track::kSize);
  return r;
}

}  // namespace corv
