/*
 * Builds ZELL_TRACK_STRUCTURE entries for the raw image tests. layout_entry fills the fields every
 * entry shares: session, point, ADR/control, absolute address and start, a 2352-byte stride and a
 * mode. data_track, audio_track and lead_in each start from it and then override fields.
 * data_track also records which parts of a sector the data file holds for a given stored size, and
 * it gives templates for the parts that are not held.
 */
#include "tests/imagelib/layout_fixtures.h"

namespace corv::testing {

ZELL_TRACK_STRUCTURE layout_entry(uint8_t session, uint8_t point, uint32_t frames, bool data) {
  ZELL_TRACK_STRUCTURE e;
  e.session = session;
  // Both values carry ADR 1 in the high nibble; the low nibble is 4 for a data track and 0 for an
  // audio track.
  e.adr_control = data ? 0x14 : 0x10;
  e.point = point;
  e.set_address_frames(frames);
  e.start_frames = int32_t(frames);
  e.stride = 2352;
  e.main_sector_size = 2352;
  e.track_mode = data ? 1 : 15;
  return e;
}

ZELL_TRACK_STRUCTURE data_track(uint8_t point, uint32_t frames, uint32_t length, uint8_t mode, uint32_t stored_size,
                                uint64_t file_offset) {
  ZELL_TRACK_STRUCTURE e = layout_entry(1, point, frames, true);
  e.track_mode = mode;
  e.length = length;
  e.file_offset = file_offset;
  e.stride = stored_size;
  e.main_sector_size = stored_size;
  // S marks a sector part as held in the data file and N marks it as absent. Everything starts
  // absent except user data, and each case below turns on what that stored size holds.
  const int32_t S = 1, N = -1;
  e.sync_stored = e.header_stored = e.subheader_stored = e.edc_ecc_stored = N;
  e.user_data_stored = S;
  switch (stored_size) {
    case 2352:
      e.sync_stored = e.header_stored = e.edc_ecc_stored = S;
      // Only mode 2 sectors have a subheader, so a 2352-byte mode 1 track keeps it marked absent.
      if (mode == 2) e.subheader_stored = S;
      break;
    // A 2336-byte sector starts after the header, so a mode 2 header template stands in for the
    // header that is not held.
    case 2336:
      e.subheader_stored = e.edc_ecc_stored = S;
      e.header_template = {0, 0, 0, 2};
      break;
    // 2324 bytes hold only Form 2 user data, so both the header and the subheader come from
    // templates.
    case 2324:
      e.header_template = {0, 0, 0, 2};
      e.subheader_template = {0, 0, 0x28, 0, 0, 0, 0x28, 0};
      break;
    // Every size not listed above is treated as a 2048-byte user-data-only sector, with a header
    // template built from `mode`.
    default:  // 2048
      e.header_template = {0, 0, 0, mode};
      if (mode == 2) e.subheader_template = {0, 0, 0x08, 0, 0, 0, 0x08, 0};
      break;
  }
  return e;
}

ZELL_TRACK_STRUCTURE audio_track(uint8_t point, uint32_t frames, uint32_t length, uint64_t file_offset) {
  ZELL_TRACK_STRUCTURE e = layout_entry(1, point, frames, false);
  e.length = length;
  e.file_offset = file_offset;
  // An audio sector is all user data, so only that part is marked held; the 2352-byte stride comes
  // from layout_entry.
  e.user_data_stored = 1;
  return e;
}

std::vector<ZELL_TRACK_STRUCTURE> lead_in(uint8_t session, uint8_t last_track, uint32_t lead_out) {
  ZELL_TRACK_STRUCTURE a0 = layout_entry(session, 0xA0, 0), a1 = layout_entry(session, 0xA1, 0),
                       a2 = layout_entry(session, 0xA2, lead_out);
  // A0 carries the first track number (1) and A1 the last track. A2 takes its lead-out address
  // from layout_entry's `frames`.
  a0.pmin = 1;
  a1.pmin = last_track;
  a0.start_frames = a1.start_frames = 0;
  return {a0, a1, a2};
}

}  // namespace corv::testing
