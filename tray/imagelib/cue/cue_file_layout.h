#pragma once
// A CUE sheet with several data files (one FILE per track, the usual form of
// rips) seen as the one-file disc it describes: its files laid end to end in
// the order the tracks use them, and each file's times moved on by the
// sectors of the files before it. With that, a track's times are positions
// in the joined files exactly as a single-file sheet's are in its one file.
//
// A file's sectors are its size divided by the sector size of its first
// track (2352 for the reader, whose modes are all 2352). Tracks must use the
// files in order: a track that goes back to an earlier file, or comes before
// any FILE line, makes the sheet unusable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tray/imagelib/cue/cue_sheet.h"

namespace corv {

struct CueFileLayout {
  std::vector<std::string> paths;     // the files the tracks use, in order
  std::vector<uint64_t> sizes;        // [bytes] when laid out
  std::vector<uint64_t> bases;        // [bytes] where each starts in the joined files
  std::vector<int64_t> frame_shift;   // [sectors] of the files before each
  std::vector<std::size_t> file_of_track;  // index into paths, per track of the sheet

  int64_t ShiftOfTrack(std::size_t track) const { return frame_shift[file_of_track[track]]; }
};

// Lays out the files of a multi-file sheet; nothing when a track names no
// file, the tracks go back to an earlier file, or a file cannot be opened.
std::optional<CueFileLayout> LayOutCueFiles(const CueSheet& sheet);

// The sheet text of the same disc with one FILE line: the first FILE line is
// kept (its name is the first file's), later FILE lines are left out, and
// every INDEX time is moved on by its track's shift. Every other line and
// every line ending stays as it was. Nothing when the text is not a sheet
// the layout was made from (a track or an INDEX the layout does not know).
std::optional<std::string> OneFileCueText(std::string_view text, const CueFileLayout& layout);

}  // namespace corv
