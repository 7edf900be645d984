/*
 * Copies a track table into driver-owned memory, decodes and checks its entries, then answers
 * lookups over them. adopt_track_table must succeed before any lookup: it fills the entries,
 * lead-out, track-1 start, last track and session count. It also writes each entry's recomputed
 * start frames back into the copied bytes, so code that reads those bytes directly sees the same
 * value as the decoded entries. The find functions scan the entries in table order and turn an LBA
 * into absolute frames by adding track1_frames.
 */
#include "driver/image/track_table/adopted_track_table.h"

#include <cstring>
#include <new>

#include "shared/records/endian.h"

namespace ondrel {

namespace zt = corv::zvx_track;

namespace {

bool has_address(const corv::ZVX_TRACK_STRUCTURE& e) { return e.start_frames != kNoStartFrames; }

}  // namespace

// The header word holds a little-endian offset into the copy; the NUL search is bounded by the
// copy's end, so a string with no terminator gives an empty result.
std::string AdoptedTrackTable::string_at_header_word(std::size_t word_offset) const {
  if (bytes.size() < word_offset + 4) return {};
  const uint32_t at = corv::load_le32(bytes.data() + word_offset);
  if (at >= bytes.size()) return {};
  const auto* start = reinterpret_cast<const char*>(bytes.data() + at);
  const void* nul = std::memchr(start, 0, bytes.size() - at);
  if (nul == nullptr) return {};
  return std::string(start, static_cast<const char*>(nul));
}

std::string AdoptedTrackTable::data_path() const {
  return string_at_header_word(corv::track_table::kDataPathOffset.offset);
}

// The early -1 assumes track starts ascend in table order. Example: tracks at LBA 0 (length 1000)
// and LBA 1000 (length 500), lba 1200: the first fails 1200 < 1000, the second holds 1200 < 1500,
// giving index 1. An lba in a gap between tracks gives -1.
int AdoptedTrackTable::find_track_for_read(uint32_t lba) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    // Entries without an address (other ADRs) take no part in the search.
    if (!e.is_track_point() || !has_address(e)) continue;
    const int64_t start = lba_of(e);
    if (start > int64_t(lba)) return -1;
    if (int64_t(lba) < start + int64_t(e.length)) return int(i);
  }
  return -1;
}

int AdoptedTrackTable::find_track_info_by_lba(uint32_t lba) const {
  // Example: with track 1 at 150 frames, LBA 0 compares as frame 150.
  const int64_t frames = int64_t(lba) + int64_t(track1_frames);
  int best = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (!(e.is_track_point() || e.point == zt::kPointLeadOut) || !has_address(e)) continue;
    if (int64_t(e.start_frames) > frames) continue;
    // The strict comparison keeps the earlier entry when start frames are equal.
    if (best < 0 || e.start_frames > entries[std::size_t(best)].start_frames) best = int(i);
  }
  // An LBA at or past the lead-out gives -1.
  if (best >= 0 && entries[std::size_t(best)].point == zt::kPointLeadOut) return -1;
  return best;
}

int AdoptedTrackTable::find_track_info_by_number(uint32_t number) const {
  if (number < 1 || number > 254) return -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].is_track_point() && entries[i].point == number) return int(i);
  }
  return -1;
}

int AdoptedTrackTable::find_track_info_by_session(uint32_t session) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].is_track_point() && entries[i].session == session) return int(i);
  }
  return -1;
}

uint32_t adopt_track_table(const corv::TrackTableView& view, std::unique_ptr<AdoptedTrackTable>* out) {
  // Every failure below leaves *out empty.
  out->reset();
  if (view.bytes == nullptr || view.table_length < corv::track_table::kHeaderSize) return adopt_code::kNoTable;
  std::unique_ptr<AdoptedTrackTable> table(new (std::nothrow) AdoptedTrackTable);
  if (!table) return adopt_code::kNoMemory;
  try {
    table->bytes.assign(view.bytes, view.bytes + view.table_length);
  } catch (const std::bad_alloc&) {
    return adopt_code::kNoMemory;
  }
  uint8_t* const copy = table->bytes.data();
  const uint64_t length = view.table_length;
  // The header of the copy is what the entries are found by.
  const uint32_t count = corv::load_le32(copy + corv::track_table::kEntryCount.offset);
  const uint32_t first = corv::load_le32(copy + corv::track_table::kEntriesOffset.offset);

  uint32_t previous_session = 0;
  uint32_t last_track = 0;
  try {
    for (uint32_t i = 0; i < count; ++i) {
      // Computed in 64 bits so a large entry offset or count cannot wrap past the length check.
      const uint64_t end = uint64_t(first) + uint64_t(zt::kSize) * (uint64_t(i) + 1);
      if (end > length) return adopt_code::kOutside;
      uint8_t* raw = copy + (end - zt::kSize);
      corv::ZVX_TRACK_STRUCTURE e = corv::decode_zvx_track(raw);
      if (e.session < previous_session) return adopt_code::kOrder;
      // Only ADR-1 lead-out and track entries get an address; all others keep -1.
      e.start_frames = kNoStartFrames;
      if (e.adr() == 1) {
        const uint32_t frames = corv::msf_to_frames(e.pmin, e.psec, e.pframe);
        if (e.point == zt::kPointLeadOut) {
          table->lead_out_frames = frames;  // the last session's lead-out wins
          e.start_frames = int32_t(frames);
        } else if (e.is_track_point()) {
          // Equal track numbers in a row pass this check.
          if (e.point < last_track) return adopt_code::kOrder;
          last_track = e.point;
          e.start_frames = int32_t(frames);
          if (e.point == 1) table->track1_frames = frames;
        }
      }
      corv::store_le32(raw + zt::kStartFrames.offset, uint32_t(e.start_frames));
      previous_session = e.session;
      table->entries.push_back(e);
    }
  } catch (const std::bad_alloc&) {
    return adopt_code::kNoMemory;
  }
  try {
    for (uint32_t i = 0; i < view.file_count; ++i) {
      const corv::TrackTableView::DataFile f = view.file(i);
      table->files.push_back(AdoptedDataFile{std::string(f.path), f.base});
    }
  } catch (const std::bad_alloc&) {
    return adopt_code::kNoMemory;
  }
  // An empty entry list leaves both values zero, which returns kEmpty.
  table->session_count = previous_session;
  table->last_track = last_track;
  if (table->session_count == 0 || table->last_track == 0) return adopt_code::kEmpty;
  *out = std::move(table);
  return adopt_code::kOk;
}

}  // namespace ondrel
