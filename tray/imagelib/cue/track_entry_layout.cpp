/*
 * Fills a ZVX_TRACK_STRUCTURE's stored-part fields and templates from a fixed table keyed by
 * sector mode and size. SetSectorLayout copies the first row matching both; a pair not in the
 * table leaves the entry untouched and returns false.
 */
#include "tray/imagelib/cue/track_entry_layout.h"

#include <array>

namespace corv {
namespace {

// Short names keep each table row on one line.
constexpr int32_t S = zvx_track::kStored;
constexpr int32_t N = zvx_track::kNotStored;

struct Combination {
  SectorMode mode;
  int64_t size;
  int32_t sync, header, subheader, user, edc_ecc;
  // Written as the last byte of the four-byte header template; rows that store the header use 0.
  uint8_t header_mode;  // 0 = no template
  uint8_t submode;      // 0 = no subheader template
};

constexpr Combination kCombinations[] = {
    {SectorMode::kAudio, 2352, N, N, N, S, N, 0, 0},
    {SectorMode::kMode1, 2352, S, S, N, S, S, 0, 0},
    {SectorMode::kMode1, 2048, N, N, N, S, N, 1, 0},
    {SectorMode::kMode2, 2352, S, S, S, S, S, 0, 0},
    {SectorMode::kMode2, 2336, N, N, S, S, S, 2, 0},
    {SectorMode::kMode2, 2048, N, N, N, S, N, 2, 0x08},
    {SectorMode::kMode2, 2324, N, N, N, S, N, 2, 0x28},
};

}  // namespace

bool SetSectorLayout(SectorMode mode, int64_t sector_size, ZVX_TRACK_STRUCTURE* entry) {
  for (const Combination& c : kCombinations) {
    if (c.mode != mode || c.size != sector_size) continue;
    entry->sync_stored = c.sync;
    entry->header_stored = c.header;
    entry->subheader_stored = c.subheader;
    entry->user_data_stored = c.user;
    entry->edc_ecc_stored = c.edc_ecc;
    // Only the mode byte is set; the other three template bytes are 0.
    entry->header_template = {0, 0, 0, c.header_mode};
    // The submode sits at bytes 2 and 6, the two copies of the subheader: Mode 2 2048 gives 00 00
    // 08 00 00 00 08 00, and 0 gives an all-zero template.
    entry->subheader_template = {0, 0, c.submode, 0, 0, 0, c.submode, 0};
    return true;
  }
  return false;
}

}  // namespace corv
