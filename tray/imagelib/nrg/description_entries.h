#pragma once
// What the NRG, MDS and CCD readers share: each parses its description once,
// into ZELL_TRACK_STRUCTURE entries, in one of two forms, and hands them to
// its track-table builder (Build*TrackTable) or to its image class (Open).
//
//  - kTrackTable: the entries become the 68-byte ZVX_TRACK_STRUCTURE entries
//    of a table-form MOUNT_REQUEST. Byte 7 (pmin_high) carries the Q entry's
//    ZERO byte, PMIN only its low 8 bits, and start frames what the format's
//    builder writes.
//  - kDiscLayout: the entries become a DISC_LAYOUT. Byte 7 carries the high
//    part of the minutes (minutes / 256), start frames are set for every
//    track, and the pregap is filled.
//
// The helpers here live beside the NRG reader only because the three
// description formats have no folder in common.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tray/imagelib/layout/zell_track.h"

namespace corv {

enum class EntryForm { kTrackTable, kDiscLayout };

// Sector modes of a track entry's track mode byte.
inline constexpr uint8_t kTrackModeMode1 = 1;
inline constexpr uint8_t kTrackModeMode2 = 2;
inline constexpr uint8_t kTrackModeAudio = zvx_track::kModeAudio;
// Bytes of a raw sector; also the stride of entries that hold no sectors.
inline constexpr uint32_t kRawSectorBytes = 2352;
// Frames before LBA 0: an entry's time is its LBA + 150.
inline constexpr uint32_t kLeadInFrames = 150;

// An entry as the builders start every entry: track mode 15, stride and main
// sector size 2352, every other field 0 (presence fields included; pregap
// 150). Entries that hold no sectors (A0, A1, A2, ADR-5 entries) stay so;
// tracks get their sector layout later.
ZELL_TRACK_STRUCTURE EmptyEntry(uint8_t session, uint8_t adr_control, uint8_t point);

// Writes an absolute time [frames] into PMIN:PSEC:PFRAME. The track-table
// form keeps the low 8 bits of the minutes and leaves byte 7 (ZERO) alone;
// the layout form writes the minutes split over bytes 7 and 8.
void SetEntryTime(ZELL_TRACK_STRUCTURE& entry, uint32_t frames, EntryForm form);

// Lays out the sectors of a track entry by its track mode and main sector
// size: which parts the data file stores and the templates for the others.
// Audio must be 2352; Mode 1 2352 or 2048; Mode 2 2352, 2336, 2048 or 2324.
// Parts not stored are marked -1. False when the size does not fit the mode
// (or the mode is none of 1, 2, 15); the entry is then unchanged.
bool LayOutSectors(ZELL_TRACK_STRUCTURE& entry);

// The 68-byte entry of a track table made from the track-table form.
ZVX_TRACK_STRUCTURE ToTrackTableEntry(const ZELL_TRACK_STRUCTURE& entry);

// Table-form MOUNT_REQUEST (drive identifier 0) of track-table form entries.
std::vector<uint8_t> BuildRequestFromEntries(std::string_view data_path, std::string_view description_path,
                                             const std::vector<ZELL_TRACK_STRUCTURE>& entries);

// Path of `path` with the text from its last "." replaced by `extension`
// (which includes its dot), or with `extension` appended when there is no ".".
std::string ReplaceExtension(std::string_view path, std::string_view extension);

}  // namespace corv
