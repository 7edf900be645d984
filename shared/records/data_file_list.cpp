/*
 * Validates and builds the multi-file extension of a mount request's track table.
 * parse_data_file_list runs after parse_track_table has filled the view. It re-reads the list
 * header from the table's reserved bytes and records the file count and list offset only once
 * every entry passes. build_multi_file_mount_request lays out a whole form 2 request in the shape
 * this parser accepts.
 */
#include "shared/records/data_file_list.h"

#include <cstring>

#include "shared/records/endian.h"
#include "shared/records/record_strings.h"

namespace corv {

NTSTATUS parse_data_file_list(TrackTableView* view) {
  using namespace data_file_list;
  // The count and list offset sit at 20..28 inside the 64-byte header, so a shorter table cannot
  // carry a list even though parse_track_table lets it through.
  if (view->bytes == nullptr || view->table_length < track_table::kHeaderSize) return kMalformedRecordStatus;
  const uint8_t* t = view->bytes;
  const uint32_t count = load_le32(t + kFileCount.offset);
  const uint32_t list = load_le32(t + kListOffset.offset);
  if (count == 0 || count > kMaxFiles) return kMalformedRecordStatus;
  // Summed in 64 bits so a list offset near 2^32 cannot wrap: 0xFFFFFFF0 plus 99 entries of 16
  // bytes stays large and fails the comparison.
  if (uint64_t(list) + uint64_t(count) * kEntrySize > view->table_length) return kMalformedRecordStatus;
  uint64_t previous_base = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = t + list + std::size_t(i) * kEntrySize;
    if (!string_inside(t, view->table_length, load_le32(e + kEntryPathOffset.offset))) return kMalformedRecordStatus;
    const uint64_t base = load_le64(e + kEntryBase.offset);
    // Equal bases pass, so a zero-length file is allowed; bases 0, 100, 50 fail at the third
    // entry, and a first base of 100 fails at once.
    if ((i == 0 && base != 0) || base < previous_base) return kMalformedRecordStatus;
    previous_base = base;
  }
  view->file_count = count;
  view->file_list_offset = list;
  return STATUS_SUCCESS;
}

std::vector<uint8_t> build_multi_file_mount_request(uint32_t drive_id, const std::vector<DataFileSpec>& files,
                                                    std::string_view descriptor_path,
                                                    const std::vector<ZVX_TRACK_STRUCTURE>& entries) {
  using namespace track_table;
  const std::size_t list_at = kHeaderSize;
  // Offsets are handed out in order: the list right after the 64-byte header, then each path plus
  // one byte for its NUL, which the zeroed vector supplies.
  std::size_t at = list_at + files.size() * data_file_list::kEntrySize;
  std::vector<std::size_t> path_at;
  for (const DataFileSpec& f : files) {
    path_at.push_back(at);
    at += f.path.size() + 1;
  }
  const std::size_t descriptor_at = at;
  const std::size_t entries_at = descriptor_at + descriptor_path.size() + 1;
  const std::size_t table_length = entries_at + zvx_track::kSize * entries.size();
  // The 9-byte request header, the table, then 3 trailing bytes, matching the table-length
  // relation of the single-file form.
  const std::size_t length = mount_request::kPayloadOffset + table_length + kRequestTail;

  std::vector<uint8_t> r(length, 0);
  store_le32(r.data() + mount_request::kLength.offset, uint32_t(length));
  store_le32(r.data() + mount_request::kDriveId.offset, drive_id);
  r[mount_request::kForm.offset] = mount_request::kFormMultiFile;
  uint8_t* t = r.data() + mount_request::kPayloadOffset;
  store_le32(t + kTableLength.offset, uint32_t(table_length));
  // The first file's path doubles as the data path, so code that reads only the plain table fields
  // still finds a path.
  store_le32(t + kDataPathOffset.offset, uint32_t(path_at.empty() ? descriptor_at : path_at.front()));
  store_le32(t + kEntryCount.offset, uint32_t(entries.size()));
  store_le32(t + kEntriesOffset.offset, uint32_t(entries_at));
  store_le32(t + kDescriptorPathOffset.offset, uint32_t(descriptor_at));
  store_le32(t + data_file_list::kFileCount.offset, uint32_t(files.size()));
  store_le32(t + data_file_list::kListOffset.offset, uint32_t(list_at));
  for (std::size_t i = 0; i < files.size(); ++i) {
    uint8_t* e = t + list_at + i * data_file_list::kEntrySize;
    store_le32(e + data_file_list::kEntryPathOffset.offset, uint32_t(path_at[i]));
    store_le64(e + data_file_list::kEntryBase.offset, files[i].base);
    std::memcpy(t + path_at[i], files[i].path.data(), files[i].path.size());
  }
  std::memcpy(t + descriptor_at, descriptor_path.data(), descriptor_path.size());
  for (std::size_t i = 0; i < entries.size(); ++i) encode_zvx_track(entries[i], t + entries_at + i * zvx_track::kSize);
  return r;
}

}  // namespace corv
