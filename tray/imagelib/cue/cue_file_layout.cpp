/*
 * Maps a sheet whose tracks lie in several data files onto one stream of those files joined end to
 * end. LayOutCueFiles walks the parsed tracks once, records each file in the order tracks first
 * use it together with the sector size of its first track, then asks FileSizes for the byte sizes
 * and accumulates byte bases and sector shifts. OneFileCueText rewrites the sheet text line by
 * line with that layout, counting TRACK lines to know which shift each INDEX gets, so it must be
 * given the text the layout's sheet was parsed from.
 */
#include "tray/imagelib/cue/cue_file_layout.h"

#include <cstdio>

#include "tray/imagelib/file/joined_raw_file.h"
#include "tray/imagelib/text/token_readers.h"

namespace corv {

std::optional<CueFileLayout> LayOutCueFiles(const CueSheet& sheet) {
  CueFileLayout layout;
  std::vector<int64_t> sector_size;  // per used file: that of its first track
  int previous = -1;
  for (const CueSheetTrack& t : sheet.tracks) {
    // A track before any FILE line (file -1), an index past the file list or a step back to an
    // earlier file fails the layout; a file equal to the previous one means the track continues in
    // the same file.
    if (t.file < 0 || std::size_t(t.file) >= sheet.files.size() || t.file < previous) return std::nullopt;
    if (t.file != previous) {
      layout.paths.push_back(sheet.files[std::size_t(t.file)]);
      // A size of zero or less falls back to 2352, so the division below never divides by zero.
      sector_size.push_back(t.sector_size > 0 ? t.sector_size : 2352);
      previous = t.file;
    }
    // paths.size() - 1 is the file just added or continued, so file_of_track gets exactly one
    // entry per sheet track.
    layout.file_of_track.push_back(layout.paths.size() - 1);
  }
  if (layout.paths.empty()) return std::nullopt;
  std::optional<std::vector<uint64_t>> sizes = FileSizes(layout.paths);
  if (!sizes) return std::nullopt;
  layout.sizes = std::move(*sizes);
  uint64_t base = 0;
  int64_t shift = 0;
  for (std::size_t i = 0; i < layout.paths.size(); ++i) {
    layout.bases.push_back(base);
    layout.frame_shift.push_back(shift);
    base += layout.sizes[i];
    // Example: files of 2352000 and 1176000 bytes with 2352-byte first tracks give bases 0 and
    // 2352000 and shifts 0 and 1000; a partial last sector is dropped by the integer division.
    shift += int64_t(layout.sizes[i] / uint64_t(sector_size[i]));
  }
  return layout;
}

std::optional<std::string> OneFileCueText(std::string_view text, const CueFileLayout& layout) {
  std::string out;
  out.reserve(text.size() + 64);
  bool file_seen = false;
  std::size_t tracks = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // end is one past the newline, or the text end for a last line without one, so whole keeps its
    // ending.
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view whole = text.substr(at, end - at);
    at = end;
    // The line without its ending, which is kept as it was.
    std::size_t body_end = whole.size();
    while (body_end > 0 && (whole[body_end - 1] == '\n' || whole[body_end - 1] == '\r')) --body_end;
    const std::string_view line = whole.substr(0, body_end);
    std::size_t pos = 0;
    SkipBlanks(line, pos);
    const std::size_t indent = pos;
    const std::string keyword = ReadWord(line, pos);
    if (EqualsIgnoreCase(keyword, "FILE")) {
      // Later FILE lines are dropped: continue skips the append at the bottom.
      if (file_seen) continue;
      file_seen = true;
    } else if (EqualsIgnoreCase(keyword, "TRACK")) {
      ++tracks;
      // More TRACK lines than the layout has tracks means the text is not the sheet the layout
      // came from.
      if (tracks > layout.file_of_track.size()) return std::nullopt;
    } else if (EqualsIgnoreCase(keyword, "INDEX")) {
      int64_t number;
      CueTime time;
      if (tracks == 0 || !ReadDecimal(line, pos, &number) || !ReadTime(line, pos, &time)) return std::nullopt;
      // tracks - 1 is the zero-based track this INDEX belongs to. Example: shift 1000 and time
      // 00:02:00 (150 frames) give 1150 frames, written 00:15:25 since 1150/4500 = 0, 1150%4500/75
      // = 15 and 1150%75 = 25.
      const int64_t frames = time.total_frames() + layout.ShiftOfTrack(tracks - 1);
      char moved[64];
      std::snprintf(moved, sizeof moved, "INDEX %02lld %02lld:%02lld:%02lld", static_cast<long long>(number),
                    static_cast<long long>(frames / 4500), static_cast<long long>(frames % 4500 / 75),
                    static_cast<long long>(frames % 75));
      // The line is rebuilt from its indent, the moved INDEX text, whatever followed the time and
      // its original ending.
      out.append(line.substr(0, indent));
      out.append(moved);
      out.append(line.substr(pos));
      out.append(whole.substr(body_end));
      continue;
    }
    out.append(whole);
  }
  // Fewer TRACK lines than the layout knows fails as well.
  if (tracks != layout.file_of_track.size()) return std::nullopt;
  return out;
}

}  // namespace corv
