#pragma once
// Disc layouts for the raw image tests: lead-in entries and track entries in
// the forms the description readers produce.
#include <cstdint>
#include <vector>

#include "tray/imagelib/layout/zell_track.h"

namespace corv::testing {

// An ADR-1 entry of `point` (1..99, or 0xA0..0xA2) at absolute `frames`.
ZELL_TRACK_STRUCTURE layout_entry(uint8_t session, uint8_t point, uint32_t frames, bool data = true);

// A data track entry whose data file stores sectors as `stored_size` bytes
// of mode `mode`: 2048 (user data only), 2324 (Form 2 user data only), 2336
// (subheader, user data, EDC/ECC) or 2352 (everything).
ZELL_TRACK_STRUCTURE data_track(uint8_t point, uint32_t frames, uint32_t length, uint8_t mode, uint32_t stored_size,
                                uint64_t file_offset = 0);

ZELL_TRACK_STRUCTURE audio_track(uint8_t point, uint32_t frames, uint32_t length, uint64_t file_offset);

// A0, A1, A2 (lead-out at `lead_out` frames) for session `session`.
std::vector<ZELL_TRACK_STRUCTURE> lead_in(uint8_t session, uint8_t last_track, uint32_t lead_out);

}  // namespace corv::testing
