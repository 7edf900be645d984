#pragma once
// The driver's private copy of a TRACK_TABLE and the disc model derived from
// it (sessions, tracks, lead-out). Adoption validates the entries; the lookups
// below are the ones the MMC answers and the sector reads of the track-table
// kinds use.
//
// Addresses: an entry's start frames is the absolute frame address of an ADR-1
// track or lead-out entry (PMIN:PSEC:PFRAME, 75 frames a second) and -1 for
// every other entry. LBA = absolute frames - track-1 start.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/records/mount_request.h"
#include "shared/records/zvx_track.h"

namespace ondrel {

// Codes of adoption, also those of open_table.
namespace adopt_code {
inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kNoTable = 1;   // null table or table length below 64
inline constexpr uint32_t kNoMemory = 2;
inline constexpr uint32_t kOrder = 3;     // sessions or ADR-1 track numbers decrease
inline constexpr uint32_t kOutside = 4;   // an entry reaches past the table length
inline constexpr uint32_t kEmpty = 5;     // no session or no track
}  // namespace adopt_code

// An entry's start frames when it has no address.
inline constexpr int32_t kNoStartFrames = -1;

// One file of a table with a data file list: its path and where its bytes
// start in the joined byte space the entries' file offsets refer to.
struct AdoptedDataFile {
  std::string path;
  uint64_t base = 0;  // [bytes]
};

struct AdoptedTrackTable {
  std::vector<uint8_t> bytes;                      // table length bytes; start frames rewritten
  std::vector<AdoptedDataFile> files;              // empty unless the table carries a data file list
  std::vector<corv::ZVX_TRACK_STRUCTURE> entries;  // decoded, start frames recomputed
  uint32_t lead_out_frames = 0;  // absolute frames of the last ADR-1 lead-out entry
  uint32_t track1_frames = 0;    // absolute frames of the ADR-1 entry of track 1
  uint32_t last_track = 0;       // POINT of the last ADR-1 track entry
  uint32_t session_count = 0;    // session of the last entry

  // The string at the offset held in header word `word_offset` (4: data path,
  // 16: descriptor path); empty when the offset or its NUL lies outside the copy.
  std::string string_at_header_word(std::size_t word_offset) const;
  std::string data_path() const;
  bool has_file_list() const { return !files.empty(); }

  // First LBA after the disc: lead-out - track-1 start.
  int64_t lead_out_lba() const { return int64_t(lead_out_frames) - int64_t(track1_frames); }
  // LBA of an entry's start frames (meaningful only for entries with an address).
  int64_t lba_of(const corv::ZVX_TRACK_STRUCTURE& e) const {
    return int64_t(e.start_frames) - int64_t(track1_frames);
  }

  // Index of the track entry holding `lba` for a read: the first ADR-1 track
  // entry (POINT 1..99) whose [start, start + length) holds it. Meeting a track
  // entry that starts after `lba`, or the end of the table, gives -1.
  int find_track_for_read(uint32_t lba) const;
  // READ TRACK INFORMATION lookups; -1 when nothing qualifies.
  //   By LBA: among the ADR-1 entries with POINT 1..99 or 0xA2 whose start
  //   frames <= lba + track-1 start, the highest (the earlier one on a tie);
  //   -1 when none or when that is the lead-out.
  int find_track_info_by_lba(uint32_t lba) const;
  //   By track number 1..254: the first entry with POINT 1..99 equal to it.
  int find_track_info_by_number(uint32_t number) const;
  //   By session: the first entry with POINT 1..99 of that session.
  int find_track_info_by_session(uint32_t session) const;
};

// Copies `view` (table length bytes) and validates it: for each entry in
// order, the entry must lie inside the table (4), sessions must not decrease
// (3), ADR-1 track numbers must not decrease (3; equal ones in a row are
// accepted); afterwards at least one session and one track must exist (5).
// On success *out holds the copy and the derived values, and the data file
// list when `view` carries one (checked by parse_data_file_list).
uint32_t adopt_track_table(const corv::TrackTableView& view, std::unique_ptr<AdoptedTrackTable>* out);

}  // namespace ondrel
