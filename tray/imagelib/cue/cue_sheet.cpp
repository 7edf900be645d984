/*
 * Parses CUE sheet text into a CueSheet for one of two dialects. ParseCueText starts from an empty
 * sheet and feeds each line from LineSplitter to a CueParser, which dispatches on the first word
 * and appends tracks, so INDEX, PREGAP, POSTGAP and FLAGS act on the most recent TRACK. The only
 * state carried between lines is the current session number and the index of the last FILE named,
 * which each new track copies. The first failing line, or a line too long for the splitter,
 * discards the whole sheet.
 */
#include "tray/imagelib/cue/cue_sheet.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "tray/imagelib/text/line_splitter.h"
#include "tray/imagelib/text/text_file.h"
#include "tray/imagelib/text/token_readers.h"

namespace corv {
namespace {

// Where PRE, DCP and 4CH land in each dialect's flag encoding; Flags picks one set by dialect.
struct FlagBits {
  int32_t pre, dcp, four_channel;
};
constexpr FlagBits kBuilderFlags{0x01, 0x02, 0x08};  // CONTROL bits of adr_control
constexpr FlagBits kReaderFlags{0x10, 0x20, 0x80};   // CUE_TRACK_ENTRY flags

class CueParser {
 public:
  CueParser(const std::string& folder, CueDialect dialect, CueSheet* sheet)
      : folder_(folder), dialect_(dialect), sheet_(sheet) {}

  bool ParseLine(std::string_view line) {
    std::size_t pos = 0;
    SkipBlanks(line, pos);
    std::string keyword = ReadWord(line, pos);
    // A line holding only REM words leaves an empty keyword, which matches nothing below and is
    // accepted.
    if (dialect_ == CueDialect::kReader) {
      // "REM SESSION 02" acts as "SESSION 02".
      while (EqualsIgnoreCase(keyword, "REM")) {
        SkipBlanks(line, pos);
        keyword = ReadWord(line, pos);
      }
    } else if (EqualsIgnoreCase(keyword, "REM")) {
      return true;
    }
    if (EqualsIgnoreCase(keyword, "FILE")) return File(line, pos);
    if (EqualsIgnoreCase(keyword, "SESSION")) return Session(line, pos);
    if (EqualsIgnoreCase(keyword, "TRACK")) return Track(line, pos);
    if (EqualsIgnoreCase(keyword, "INDEX")) return Index(line, pos);
    if (EqualsIgnoreCase(keyword, "PREGAP")) return Gap(line, pos, /*post=*/false);
    if (EqualsIgnoreCase(keyword, "POSTGAP")) return Gap(line, pos, /*post=*/true);
    if (EqualsIgnoreCase(keyword, "FLAGS")) return Flags(line, pos);
    return true;  // CATALOG, TITLE, PERFORMER, ISRC and any other word
  }

 private:
  // The track that INDEX, gap and FLAGS lines apply to: the last one added, or null before the
  // first TRACK.
  CueSheetTrack* Current() { return sheet_->tracks.empty() ? nullptr : &sheet_->tracks.back(); }

  bool File(std::string_view line, std::size_t pos) {
    SkipBlanks(line, pos);
    std::string name;
    // A name ReadQuoted cannot read fails the whole sheet.
    if (!ReadQuoted(line, pos, &name)) return false;
    // data_path always follows the latest FILE line, even when it names a file already listed.
    sheet_->data_path = ResolveBesideDescription(folder_, name);
    const auto known = std::find(sheet_->files.begin(), sheet_->files.end(), sheet_->data_path);
    // known - begin is the existing index when found, or files.size() when not, which is the index
    // the push_back below gives it.
    current_file_ = int(known - sheet_->files.begin());
    if (known == sheet_->files.end()) sheet_->files.push_back(sheet_->data_path);
    return true;
  }

  bool Session(std::string_view line, std::size_t pos) {
    int64_t number;
    // Sessions must count up from 1 by one; after SESSION 01 only SESSION 02 is accepted.
    if (!ReadDecimal(line, pos, &number) || number != session_ + 1) return false;
    session_ = number;
    return true;
  }

  bool Track(std::string_view line, std::size_t pos) {
    int64_t number;
    const int64_t previous = sheet_->tracks.empty() ? 0 : sheet_->tracks.back().number;
    // Track numbers must run 1, 2, 3 from the first TRACK, with no gap across sessions or files.
    if (!ReadDecimal(line, pos, &number) || number != previous + 1) return false;
    // A TRACK before any SESSION line puts it in session 1 and fixes session_, so a later SESSION
    // must be 02.
    if (session_ == 0) session_ = 1;
    CueSheetTrack track;
    track.number = number;
    track.session = session_;
    track.file = current_file_;
    SkipBlanks(line, pos);
    const std::string mode = ReadWord(line, pos);
    bool needs_size;
    if (EqualsIgnoreCase(mode, "AUDIO")) {
      track.mode = CueModeWord::kAudio;
      needs_size = false;
    } else if (EqualsIgnoreCase(mode, "MODE0")) {
      track.mode = CueModeWord::kMode0;
      // MODE0 needs a size only in the reader dialect; the builder keeps the default 2352.
      needs_size = dialect_ == CueDialect::kReader;
    } else if (EqualsIgnoreCase(mode, "MODE1")) {
      track.mode = CueModeWord::kMode1;
      needs_size = true;
    } else if (EqualsIgnoreCase(mode, "MODE2")) {
      track.mode = CueModeWord::kMode2;
      needs_size = true;
    } else {
      return false;
    }
    if (needs_size) {
      SkipBlanks(line, pos);
      // The size must follow a slash, as in MODE1/2048; blanks before the slash are skipped.
      if (pos >= line.size() || line[pos] != '/') return false;
      ++pos;
      if (!ReadDecimal(line, pos, &track.sector_size)) return false;
      // So MODE1/2048 fails for the reader but is accepted here for the builder.
      if (dialect_ == CueDialect::kReader && track.sector_size != 2352) return false;
    }
    sheet_->tracks.push_back(track);
    return true;
  }

  bool Index(std::string_view line, std::size_t pos) {
    CueSheetTrack* track = Current();
    if (track == nullptr) return false;
    int64_t number;
    if (!ReadDecimal(line, pos, &number)) return false;
    CueTime time;
    if (dialect_ == CueDialect::kBuilder) {
      // start_frames is 0 only before the first INDEX, since every accepted time adds 150; later
      // INDEX lines are accepted without their time being read.
      if (track->start_frames != 0) return true;  // only the first INDEX gives the start
      if (!ReadTime(line, pos, &time)) return false;
      // Example: INDEX 01 00:02:00 gives 150 + 150 = 300 frames.
      track->start_frames = time.total_frames() + 150;
      return true;
    }
    // Other index numbers are accepted without their time being read.
    if (number != 1) return true;
    if (!ReadTime(line, pos, &time)) return false;
    // += sums repeated INDEX 01 lines of one track.
    track->index_frames += time.total_frames();
    return true;
  }

  bool Gap(std::string_view line, std::size_t pos, bool post) {
    CueTime time;
    if (!ReadTime(line, pos, &time)) return false;
    CueSheetTrack* track = Current();
    // The time is checked in both dialects but stored only by the reader and only once a track
    // exists; a second PREGAP replaces the first.
    if (dialect_ == CueDialect::kReader && track != nullptr) (post ? track->postgap : track->pregap) = time.total_frames();
    return true;
  }

  bool Flags(std::string_view line, std::size_t pos) {
    CueSheetTrack* track = Current();
    if (track == nullptr) return true;
    const FlagBits& bits = dialect_ == CueDialect::kBuilder ? kBuilderFlags : kReaderFlags;
    // In the reader each FLAGS line replaces the track's flags; in the builder the words are ORed
    // into what is there.
    if (dialect_ == CueDialect::kReader) track->flags = 0;
    while (pos < line.size()) {
      SkipBlanks(line, pos);
      const std::string word = ReadWord(line, pos);
      if (word.empty()) {
        // Stepping over a character that yields no word keeps the loop advancing.
        if (pos < line.size()) ++pos;  // a character that is no part of a word
        continue;
      }
      if (EqualsIgnoreCase(word, "DCP")) track->flags |= bits.dcp;
      else if (EqualsIgnoreCase(word, "PRE")) track->flags |= bits.pre;
      else if (EqualsIgnoreCase(word, "4CH")) track->flags |= bits.four_channel;
    }
    return true;
  }

  // Held by reference: the folder string must outlive the parser.
  const std::string& folder_;
  CueDialect dialect_;
  CueSheet* sheet_;
  int64_t session_ = 0;
  // -1 until the first FILE line; tracks before it keep -1, which LayOutCueFiles rejects.
  int current_file_ = -1;
};

}  // namespace

// An empty sheet never enters the loop and one whose tracks all share a file index, -1 included,
// is not multi-file.
bool CueSheet::IsMultiFile() const {
  for (const CueSheetTrack& t : tracks) {
    if (t.file != tracks.front().file) return true;
  }
  return false;
}

bool ParseCueText(std::string_view text, const std::string& folder, CueDialect dialect, CueSheet* sheet) {
  *sheet = CueSheet{};
  CueParser parser(folder, dialect, sheet);
  LineSplitter lines(text);
  std::string_view line;
  bool ok = true;
  while (ok && lines.Next(&line)) ok = parser.ParseLine(line);
  // Parsing stops at the first failing line.
  if (!ok || lines.TooLong()) {
    *sheet = CueSheet{};
    return false;
  }
  return true;
}

bool ParseCueSheet(const char* path, CueDialect dialect, CueSheet* sheet) {
  *sheet = CueSheet{};
  if (path == nullptr) return false;
  const std::optional<std::string> text = ReadWholeTextFile(path);
  if (!text) return false;
  return ParseCueText(*text, FolderOf(path), dialect, sheet);
}

}  // namespace corv
