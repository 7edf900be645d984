#pragma once
// Presence fields and templates of a track entry by mode and sector size, as
// every track-table builder writes them:
//   audio 2352:        user data stored
//   Mode 1 2352:       sync, header, user data, EDC/ECC stored
//   Mode 1 2048:       user data stored; header template mode 1
//   Mode 2 2352:       everything stored
//   Mode 2 2336:       subheader, user data, EDC/ECC stored; header template mode 2
//   Mode 2 2048:       user data stored; header mode 2, subheader 00 00 08 00 x2
//   Mode 2 2324:       user data stored; header mode 2, subheader 00 00 28 00 x2
// Parts that are not stored are -1.
#include <cstdint>

#include "shared/records/zvx_track.h"

namespace corv {

enum class SectorMode { kAudio, kMode1, kMode2 };

// Fills the presence fields and templates of `entry`; false when the sector
// size does not fit the mode.
bool SetSectorLayout(SectorMode mode, int64_t sector_size, ZVX_TRACK_STRUCTURE* entry);

}  // namespace corv
