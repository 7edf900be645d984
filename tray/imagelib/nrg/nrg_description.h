#pragma once
// Reads the chunk chain of an NRG image (footer "NER5") into track entries:
// per "CUEX"/"DAOX" session its A0, A1, A2 and tracks, per "ETN2" chunk a
// one-track Mode 1 session. The NRG file is both the data file and the
// description. Every size and offset is checked against the bytes present.
#include <optional>
#include <vector>

#include "tray/imagelib/layout/zell_track.h"
#include "tray/imagelib/nrg/description_entries.h"

namespace corv {

// The entries in table order, or nothing when the image is unusable: no
// "NER5" footer, a chunk that cannot be read whole or is larger than 64 KiB,
// a "DAOX" chunk below 22 bytes or with its last track below its first,
// track numbers out of sequence, a session without tracks or without a
// lead-out cue point, a "DAOX" entry for a track without a cue point, an
// unknown sector mode, a track without a "DAOX" entry or starting at or
// beyond the end of the file, a sector size that does not fit the mode. The
// layout form also fails when a track's index 01 lies before its index 00.
std::optional<std::vector<ZELL_TRACK_STRUCTURE>> ReadNrgDescription(const char* nrg_path, EntryForm form);

}  // namespace corv
