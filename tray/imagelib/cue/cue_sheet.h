#pragma once
// The line grammar of CUE sheets, parsed into what the track-table builder and
// the reader need. The two read the same grammar with the same token readers
// but differ in a few keywords:
//  - builder: "REM" lines are ignored; the first INDEX of a track (any number)
//    gives its start; MODE1/MODE2 take any "/size" (checked later), AUDIO and
//    MODE0 are 2352 without one; FLAGS set PRE 0x01, DCP 0x02, 4CH 0x08.
//  - reader: "REM" reads the next word as the keyword; only INDEX 01 counts
//    (its time is added to the index frames); every mode but AUDIO needs
//    "/2352"; PREGAP/POSTGAP are kept; FLAGS are cleared, then PRE 0x10,
//    DCP 0x20, 4CH 0x80.
// FLAGS, PREGAP and POSTGAP lines before the first TRACK have no track to act
// on and are ignored (their time must still be well-formed).
#include <cstdint>
#include <string>
#include <vector>

namespace corv {

enum class CueDialect { kBuilder, kReader };

enum class CueModeWord { kAudio, kMode0, kMode1, kMode2 };

struct CueSheetTrack {
  int64_t number = 0;
  int64_t session = 1;
  CueModeWord mode = CueModeWord::kAudio;
  int64_t sector_size = 2352;  // as written after "/" (2352 for AUDIO, MODE0)
  int32_t flags = 0;           // FLAGS bits in the dialect's encoding
  // Builder: first INDEX time + 150 [frames]; 0 = no INDEX yet.
  int64_t start_frames = 0;
  // Reader: sum of the INDEX 01 times [frames], no 150-frame offset.
  int64_t index_frames = 0;
  int64_t pregap = 0;   // [frames], reader only
  int64_t postgap = 0;  // [frames], reader only
  // Index in CueSheet::files of the file named before the track; -1 when no
  // FILE line came before it.
  int file = -1;
};

struct CueSheet {
  std::string data_path;  // the last FILE named; empty when none; resolved beside the sheet
  // Every file the FILE lines name, resolved, each once, in order of first
  // naming (a FILE line that names a file again names the same entry).
  std::vector<std::string> files;
  std::vector<CueSheetTrack> tracks;

  // True when the tracks lie in more than one file: each track's data is
  // then in its own file and its times count from that file's start. A sheet
  // whose tracks all follow one FILE is read as a single-file sheet (every
  // time a position in data_path), as it always was.
  bool IsMultiFile() const;
};

// Reads and parses the sheet at `path`. False when it cannot be read or any
// line is invalid; *sheet is then empty.
bool ParseCueSheet(const char* path, CueDialect dialect, CueSheet* sheet);

// Parses sheet text; `folder` is prefixed to data file names that are not absolute.
bool ParseCueText(std::string_view text, const std::string& folder, CueDialect dialect, CueSheet* sheet);

}  // namespace corv
