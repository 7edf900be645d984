#pragma once
// The data file list: our own extension of the TRACK_TABLE for images whose
// sectors lie in several files (a CUE sheet with one FILE per track). It is
// carried only by a MOUNT_REQUEST of form 2 and a saved drive record of its
// own form; tables of every other form keep their reserved bytes unread, so
// old records and saved state mean exactly what they meant before.
//
// The files are laid end to end into one byte space, in list order: file i
// occupies [base i, base i+1) (the last one up to its end), and the entries'
// file offsets are offsets in that space. Bases are the file sizes seen when
// the record was built; a file that has since grown is read only up to the
// next base, one that has shrunk reads short.
//
// Inside the table header (offsets relative to the table's first byte), in
// what is the reserved area of the other forms:
//   20  u32  file count (1 or more)
//   24  u32  file list offset
//   28  36   reserved, zero
// File list entry, 16 bytes each:
//   0   u32  path offset (a NUL-terminated string inside the table)
//   4   u32  reserved, zero
//   8   u64  base [bytes in the joined byte space]; the first is 0 and none
//            is below the one before it
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/records/layout.h"
#include "shared/records/mount_request.h"

namespace corv {

namespace data_file_list {
inline constexpr FieldSpec kFileCount{20, 4};
inline constexpr FieldSpec kListOffset{24, 4};
inline constexpr FieldSpec kReserved{28, 36};
inline constexpr FieldSpec kInHeader[] = {kFileCount, kListOffset, kReserved};
static_assert(fields_fill_span(kInHeader, track_table::kReserved.offset, track_table::kReserved.end()),
              "the list header fills exactly the table's reserved bytes");

inline constexpr FieldSpec kEntryPathOffset{0, 4};
inline constexpr FieldSpec kEntryReserved{4, 4};
inline constexpr FieldSpec kEntryBase{8, 8};
inline constexpr std::size_t kEntrySize = 16;
inline constexpr FieldSpec kEntry[] = {kEntryPathOffset, kEntryReserved, kEntryBase};
static_assert(fields_are_contiguous(kEntry, kEntrySize));

// More files than tracks a disc can hold is no sheet we build.
inline constexpr uint32_t kMaxFiles = 99;
}  // namespace data_file_list

// Checks the file list of a table already checked by parse_track_table: a
// table of at least 64 bytes, the count (1 .. kMaxFiles), the list and each
// path inside the table, the bases in order from 0. Sets view->file_count and
// view->file_list_offset; kMalformedRecordStatus otherwise.
NTSTATUS parse_data_file_list(TrackTableView* view);

// One file of a multi-file request as the builder takes it.
struct DataFileSpec {
  std::string_view path;
  uint64_t base = 0;  // [bytes in the joined byte space]
};

// Builds a form 2 request: header, file list at 64, then each file's path
// (the first one is also the data path), the descriptor path, the entries;
// the table ends 3 bytes before the request, as in the table form.
// REQUIRES: 1 <= files.size() <= kMaxFiles.
std::vector<uint8_t> build_multi_file_mount_request(uint32_t drive_id, const std::vector<DataFileSpec>& files,
                                                    std::string_view descriptor_path,
                                                    const std::vector<ZVX_TRACK_STRUCTURE>& entries);

}  // namespace corv
