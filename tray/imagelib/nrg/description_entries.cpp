/*
 * Builds and converts the track entries that the NRG, MDS and CCD readers share. EmptyEntry starts
 * each entry, and SetEntryTime writes its time in the chosen form. LayOutSectors borrows the
 * table-form layout routine by converting through ToTrackTableEntry. BuildRequestFromEntries uses
 * the same conversion before packing a table-form request. A field added to the entry form
 * therefore has to be copied in ToTrackTableEntry for both paths to see it.
 */
#include "tray/imagelib/nrg/description_entries.h"

#include "shared/records/mount_request.h"
#include "tray/imagelib/cue/track_entry_layout.h"

namespace corv {

ZELL_TRACK_STRUCTURE EmptyEntry(uint8_t session, uint8_t adr_control, uint8_t point) {
  ZELL_TRACK_STRUCTURE e;
  e.session = session;
  e.adr_control = adr_control;
  e.point = point;
  e.track_mode = kTrackModeAudio;
  e.stride = kRawSectorBytes;
  e.main_sector_size = kRawSectorBytes;
  e.sync_stored = e.header_stored = e.subheader_stored = e.user_data_stored = e.edc_ecc_stored = 0;
  return e;
}

void SetEntryTime(ZELL_TRACK_STRUCTURE& entry, uint32_t frames, EntryForm form) {
  if (form == EntryForm::kDiscLayout) {
    // Returns early, so the 8-bit minute truncation below applies only to the track-table form.
    entry.set_address_frames(frames);
    return;
  }
  // 4500 frames make a minute and 75 make a second. For example, 4650 frames gives 1:02:00
  // (4650/4500 = 1, 150/75 = 2, 0). Minutes above 255 keep only their low bits through the cast.
  entry.pmin = uint8_t(frames / 4500);
  entry.psec = uint8_t(frames % 4500 / 75);
  entry.pframe = uint8_t(frames % 75);
}

bool LayOutSectors(ZELL_TRACK_STRUCTURE& e) {
  SectorMode mode;
  switch (e.track_mode) {
    case kTrackModeAudio: mode = SectorMode::kAudio; break;
    case kTrackModeMode1: mode = SectorMode::kMode1; break;
    case kTrackModeMode2: mode = SectorMode::kMode2; break;
    default: return false;
  }
  // Bytes 0..63 of both entry forms hold the same fields; lay out the table
  // form and take its presence fields and templates over.
  ZVX_TRACK_STRUCTURE table = ToTrackTableEntry(e);
  // Nothing is copied back before this check, which is how a refused size leaves the entry as it
  // was.
  if (!SetSectorLayout(mode, e.main_sector_size, &table)) return false;
  e.sync_stored = table.sync_stored;
  e.header_stored = table.header_stored;
  e.subheader_stored = table.subheader_stored;
  e.user_data_stored = table.user_data_stored;
  e.edc_ecc_stored = table.edc_ecc_stored;
  // Only the presence fields and templates come back. Time, length, offset and stride of the entry
  // stay untouched.
  e.header_template = table.header_template;
  e.subheader_template = table.subheader_template;
  return true;
}

ZVX_TRACK_STRUCTURE ToTrackTableEntry(const ZELL_TRACK_STRUCTURE& e) {
  ZVX_TRACK_STRUCTURE t;
  t.session = e.session;
  t.adr_control = e.adr_control;
  t.tno = e.tno;
  t.point = e.point;
  t.min = e.min;
  t.sec = e.sec;
  t.frame = e.frame;
  // Byte 7 is copied raw: in track-table form it holds the ZERO byte, not high minutes.
  t.zero = e.pmin_high;
  t.pmin = e.pmin;
  t.psec = e.psec;
  t.pframe = e.pframe;
  t.track_mode = e.track_mode;
  t.length = e.length;
  t.file_offset = e.file_offset;
  t.stride = e.stride;
  t.main_sector_size = e.main_sector_size;
  t.sync_stored = e.sync_stored;
  t.header_stored = e.header_stored;
  t.subheader_stored = e.subheader_stored;
  t.user_data_stored = e.user_data_stored;
  t.edc_ecc_stored = e.edc_ecc_stored;
  t.header_template = e.header_template;
  t.subheader_template = e.subheader_template;
  t.start_frames = e.start_frames;
  return t;
}

std::vector<uint8_t> BuildRequestFromEntries(std::string_view data_path, std::string_view description_path,
                                             const std::vector<ZELL_TRACK_STRUCTURE>& entries) {
  std::vector<ZVX_TRACK_STRUCTURE> table;
  table.reserve(entries.size());
  // Output keeps the input order, one table entry per description entry.
  for (const ZELL_TRACK_STRUCTURE& e : entries) table.push_back(ToTrackTableEntry(e));
  // Drive identifier 0 is passed for every request built here.
  return build_table_mount_request(0, data_path, description_path, table);
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  const std::size_t dot = path.rfind('.');
  // The last dot in the whole path is used. "a/disc.nrg" with ".cue" gives "a/disc.cue", while
  // "a.b/disc" with ".cue" gives "a.cue".
  std::string out(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
  out += extension;
  return out;
}

}  // namespace corv
