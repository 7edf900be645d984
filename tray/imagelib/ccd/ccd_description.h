#pragma once
// Reads a CCD file (key = value lines in sections) into track entries: one
// per "[Entry n]" section, in file order, with each track's mode from its
// "[TRACK n]" section, its length up to the next track of its session or the
// session's lead-out, and its place in the IMG file of the same name (raw
// 2352-byte sectors from LBA 0).
//
// Lines end at a carriage return (a line feed right after one is part of the
// terminator); a text without carriage returns but with line feeds is split
// at the line feeds.
#include <optional>
#include <string>
#include <vector>

#include "tray/imagelib/layout/zell_track.h"
#include "tray/imagelib/nrg/description_entries.h"

namespace corv {

struct CcdDescription {
  std::string data_path;  // the CCD path with the extension .img
  std::vector<ZELL_TRACK_STRUCTURE> entries;
};

// Nothing when the CCD cannot be opened, a line is longer than 4096
// characters, an "[Entry n]" is out of order or not below "TocEntries", a
// "[TRACK n]" names no entry's track, a key the section uses lacks its "=" or
// number, sessions or track numbers do not step by one, there is no entry,
// the IMG cannot be opened, a track has no start time, does not start after
// the previous track of its session or starts beyond the end of the IMG, or
// a session with tracks has no lead-out after its last track. The layout form
// also reads "INDEX 0=lba" lines (a track's index 00) into the pregap and
// fails when a track starts before its index 00.
std::optional<CcdDescription> ReadCcdDescription(const char* ccd_path, EntryForm form);

}  // namespace corv
