#pragma once
// Reads an MDS file into track entries: one per entry block, in file order,
// session after session, with the Q entry bytes as stored, plus where each
// track lies in the MDF and how its sectors are stored. A single-session file
// without lead-in entries gets A0, A1 and A2 made for it in front. Every
// offset in the file is checked against the bytes present before use.
#include <optional>
#include <string>
#include <vector>

#include "tray/imagelib/layout/zell_track.h"
#include "tray/imagelib/nrg/description_entries.h"

namespace corv {

struct MdsDescription {
  std::string data_path;  // the MDF, resolved against the MDS path
  std::vector<ZELL_TRACK_STRUCTURE> entries;
};

// Nothing when the MDS cannot be opened or does not begin with "MEDIA
// DESCRIPTOR", a block lies outside the file, session numbers are not 1, 2,
// ..., track numbers are out of sequence, tracks name different data files
// or none names one, the data file cannot be opened, a track has no start
// time or starts at or beyond the end of the data file, a raw data track has
// no sync pattern or a header mode other than 1 or 2, or a sector size does
// not fit the track's mode.
std::optional<MdsDescription> ReadMdsDescription(const char* mds_path, EntryForm form);

}  // namespace corv
