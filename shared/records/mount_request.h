#pragma once
// MOUNT_REQUEST and TRACK_TABLE: the records that carry an image from the tray
// program to the driver (input of IOCTL_VDRIVE_MOUNT), persisted by the driver
// per drive. All integers little-endian; strings single-byte and NUL-terminated.
//
// MOUNT_REQUEST: length (u32, header included), drive identifier (u32), form (u8:
// 0 = path, 2 = multi-file table, any other = table), then the payload at offset 9.
//   Path form: path NUL [password NUL]. A password is present exactly when
//   strlen(path) + 13 < length; it starts at 10 + strlen(path).
//   Table form: a TRACK_TABLE at offset 9.
//   Multi-file form (our own): a TRACK_TABLE at offset 9 that carries a data
//   file list (shared/records/data_file_list.h).
// TRACK_TABLE (offsets relative to its first byte): table length, data path
// offset, entry count, entries offset, descriptor path offset (0 = none), 44
// reserved bytes; the variable part follows at 64.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/records/layout.h"
#include "shared/records/ntstatus.h"
#include "shared/records/zvx_track.h"

namespace corv {

namespace mount_request {
inline constexpr FieldSpec kLength{0, 4};
inline constexpr FieldSpec kDriveId{4, 4};
inline constexpr FieldSpec kForm{8, 1};
inline constexpr std::size_t kHeaderSize = 9;
inline constexpr FieldSpec kHeader[] = {kLength, kDriveId, kForm};
static_assert(fields_are_contiguous(kHeader, kHeaderSize));
inline constexpr std::size_t kPayloadOffset = kHeaderSize;
inline constexpr uint8_t kFormPath = 0;
inline constexpr uint8_t kFormTable = 1;
inline constexpr uint8_t kFormMultiFile = 2;
// A plain path request is strlen(path) + 13 bytes: header, path, NUL and three zeros.
inline constexpr std::size_t kPathSlack = 13;
}  // namespace mount_request

namespace track_table {
inline constexpr FieldSpec kTableLength{0, 4};
inline constexpr FieldSpec kDataPathOffset{4, 4};
inline constexpr FieldSpec kEntryCount{8, 4};
inline constexpr FieldSpec kEntriesOffset{12, 4};
inline constexpr FieldSpec kDescriptorPathOffset{16, 4};
inline constexpr FieldSpec kReserved{20, 44};
inline constexpr std::size_t kHeaderSize = 64;
inline constexpr FieldSpec kHeader[] = {kTableLength, kDataPathOffset, kEntryCount, kEntriesOffset,
                                        kDescriptorPathOffset, kReserved};
static_assert(fields_are_contiguous(kHeader, kHeaderSize));
// The table ends this many bytes before the request that carries it ends.
inline constexpr std::size_t kRequestTail = 3;
}  // namespace track_table

// The status every received record gets when its lengths, offsets or strings do
// not lie inside the bytes actually passed.
inline constexpr NTSTATUS kMalformedRecordStatus = STATUS_INVALID_PARAMETER;

// A received TRACK_TABLE whose header fields and strings have been checked
// against the bytes passed. Entries are not checked here: adopting the table
// validates them (an entry past the end is its own failure code).
struct TrackTableView {
  const uint8_t* bytes = nullptr;  // first byte of the table
  uint32_t table_length = 0;       // checked: <= bytes available
  uint32_t entry_count = 0;
  uint32_t entries_offset = 0;
  std::string_view data_path;        // checked: NUL inside the table
  std::string_view descriptor_path;  // empty when the offset is 0
  // Multi-file form only (0 otherwise): checked by parse_data_file_list.
  uint32_t file_count = 0;
  uint32_t file_list_offset = 0;

  bool has_file_list() const { return file_count != 0; }
  struct DataFile {
    std::string_view path;
    uint64_t base = 0;  // [bytes in the joined byte space]
  };
  // REQUIRES: i < file_count.
  DataFile file(uint32_t i) const;

  // Number of entries that lie wholly inside the table.
  uint32_t entries_inside() const;
  // REQUIRES: i < entries_inside().
  ZVX_TRACK_STRUCTURE entry(uint32_t i) const;
};

struct MountRequestView {
  uint32_t length = 0;    // checked: 9 <= length <= bytes passed
  uint32_t drive_id = 0;
  uint8_t form = 0;
  // Path form.
  std::string_view path;
  std::optional<std::string_view> password;
  // Table form.
  TrackTableView table;

  bool is_table_form() const { return form != mount_request::kFormPath; }
  bool is_multi_file_form() const { return form == mount_request::kFormMultiFile; }
};

// Checks a MOUNT_REQUEST received from outside. Returns STATUS_SUCCESS and fills
// *out, or kMalformedRecordStatus when the length field exceeds the bytes
// passed or is below the header, or a string or table field lies outside the
// record. A table length below 64 is accepted here: adoption rejects it with
// its own code (not in the multi-file form, whose file list needs the header).
NTSTATUS parse_mount_request(const uint8_t* data, std::size_t passed, MountRequestView* out);

// Checks a TRACK_TABLE of `available` bytes (the bytes from the table's first
// byte to the end of what was passed): the table length must not exceed them,
// the data path offset and a nonzero descriptor path offset must lie inside the
// table with their NUL inside it too.
NTSTATUS parse_track_table(const uint8_t* data, std::size_t available, TrackTableView* out);

// Builds a path-form request the way the tray program sizes it: strlen(path) +
// 13 bytes without a password, strlen(path) + strlen(password) + 14 with one.
std::vector<uint8_t> build_path_mount_request(uint32_t drive_id, std::string_view path,
                                              std::optional<std::string_view> password = std::nullopt);

// Builds a table-form request: data path at 64, descriptor path after its NUL,
// the entries last; total strlen(data) + strlen(descriptor) + 68 x count + 78
// bytes with the table length written as request length - 12. The entries'
// bytes are written exactly as given.
std::vector<uint8_t> build_table_mount_request(uint32_t drive_id, std::string_view data_path,
                                               std::string_view descriptor_path,
                                               const std::vector<ZVX_TRACK_STRUCTURE>& entries);

}  // namespace corv
