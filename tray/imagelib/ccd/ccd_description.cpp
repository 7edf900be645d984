#include "tray/imagelib/ccd/ccd_description.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "tray/imagelib/nrg/description_files.h"
#include "tray/imagelib/text/line_splitter.h"
#include "tray/imagelib/text/text_file.h"
#include "tray/imagelib/text/token_readers.h"

namespace corv {

namespace {

// One "[Entry n]" section as its keys set it; the Q entry is assembled from
// it once the file has been read, because ADR and Control, and PMin and Zero
// (which share byte 7 in one of the forms), come from separate keys.
struct CcdEntry {
  ZELL_TRACK_STRUCTURE e = EmptyEntry(0, 0, 0);
  uint8_t adr = 0;
  uint8_t control = 0;
  uint8_t zero = 0;
  uint64_t pmin = 0;  // as written; the track table keeps its low 8 bits
  bool has_index0 = false;
  int64_t index0 = 0;  // LBA of index 00 ("INDEX 0=" of its track section)
};

enum class Section { kNone, kDisc, kEntry, kTrack };

// Keys of an "[Entry n]" section.
enum class EntryKey { kSession, kPoint, kAdr, kControl, kTrackNo, kAMin, kASec, kAFrame, kZero, kPMin, kPSec, kPFrame };

std::optional<EntryKey> EntryKeyOf(std::string_view key) {
  static constexpr struct {
    const char* name;
    EntryKey key;
  } kKeys[] = {{"Session", EntryKey::kSession}, {"Point", EntryKey::kPoint},     {"ADR", EntryKey::kAdr},
               {"Control", EntryKey::kControl}, {"TrackNo", EntryKey::kTrackNo}, {"AMin", EntryKey::kAMin},
               {"ASec", EntryKey::kASec},       {"AFrame", EntryKey::kAFrame},   {"Zero", EntryKey::kZero},
               {"PMin", EntryKey::kPMin},       {"PSec", EntryKey::kPSec},       {"PFrame", EntryKey::kPFrame}};
  for (const auto& k : kKeys)
    if (EqualsIgnoreCase(key, k.name)) return k.key;
  return std::nullopt;
}

// Stores a key's value; single-byte fields keep its low 8 bits.
void SetEntryKey(CcdEntry& c, EntryKey key, int64_t value) {
  const uint8_t byte = uint8_t(value);
  switch (key) {
    case EntryKey::kSession: c.e.session = byte; break;
    case EntryKey::kPoint: c.e.point = byte; break;
    case EntryKey::kAdr: c.adr = byte; break;
    case EntryKey::kControl: c.control = byte; break;
    case EntryKey::kTrackNo: c.e.tno = byte; break;
    case EntryKey::kAMin: c.e.min = byte; break;
    case EntryKey::kASec: c.e.sec = byte; break;
    case EntryKey::kAFrame: c.e.frame = byte; break;
    case EntryKey::kZero: c.zero = byte; break;
    case EntryKey::kPMin: c.pmin = uint64_t(value); break;
    case EntryKey::kPSec: c.e.psec = byte; break;
    case EntryKey::kPFrame: c.e.pframe = byte; break;
  }
}

// A number as CCD files write them: decimal, or hexadecimal after "0x".
bool ParseCcdNumber(std::string_view word, int64_t* value) {
  if (word.size() > 1 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) return ParseHexadecimal(word, value);
  return ParseDecimal(word, value);
}

// Reads blanks, "=", blanks and a number word; false when "=" or the number
// is missing.
bool ReadAssignedNumber(std::string_view line, std::size_t& pos, int64_t* value) {
  SkipBlanks(line, pos);
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  SkipBlanks(line, pos);
  return ParseCcdNumber(ReadWord(line, pos), value);
}

class CcdParser {
 public:
  explicit CcdParser(EntryForm form) : form_(form) {}

  bool Parse(std::string_view text);
  // Places the tracks in an IMG of `image_size` bytes and returns the entries.
  std::optional<std::vector<ZELL_TRACK_STRUCTURE>> Place(uint64_t image_size);
  bool empty() const { return entries_.empty(); }

 private:
  bool OnSectionLine(std::string_view line, std::size_t pos);
  bool OnKeyLine(std::string_view line, std::size_t pos);
  // Sessions and track numbers must step by one from entry to entry.
  bool CheckNewestEntry();
  ZELL_TRACK_STRUCTURE Assemble(const CcdEntry& c) const;
  uint32_t Frames(const ZELL_TRACK_STRUCTURE& e) const;

  const EntryForm form_;
  std::vector<CcdEntry> entries_;
  Section section_ = Section::kNone;
  std::size_t track_entry_ = 0;  // entry of the current "[TRACK n]" section
  int64_t toc_entries_ = 0;
  uint32_t session_counter_ = 0;
  uint32_t track_counter_ = 0;
};

bool CcdParser::Parse(std::string_view text) {
  LineSplitter lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    std::size_t pos = 0;
    SkipBlanks(line, pos);
    const bool ok = pos < line.size() && line[pos] == '[' ? OnSectionLine(line, pos + 1) : OnKeyLine(line, pos);
    if (!ok) return false;
  }
  if (lines.TooLong()) return false;
  return entries_.empty() || CheckNewestEntry();
}

bool CcdParser::OnSectionLine(std::string_view line, std::size_t pos) {
  SkipBlanks(line, pos);
  const std::string name = ReadWord(line, pos);
  const bool is_entry = EqualsIgnoreCase(name, "Entry");
  const bool is_track = EqualsIgnoreCase(name, "Track");
  if (!is_entry && !is_track) {
    section_ = EqualsIgnoreCase(name, "Disc") ? Section::kDisc : Section::kNone;
    return true;
  }
  SkipBlanks(line, pos);
  int64_t n = 0;
  if (!ParseCcdNumber(ReadWord(line, pos), &n)) return false;
  if (is_entry) {
    if (n != int64_t(entries_.size()) || n >= toc_entries_) return false;
    if (!entries_.empty() && !CheckNewestEntry()) return false;
    entries_.emplace_back();
    section_ = Section::kEntry;
    return true;
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const ZELL_TRACK_STRUCTURE& e = entries_[i].e;
    if (e.is_track_point() && e.point == n) {
      track_entry_ = i;
      section_ = Section::kTrack;
      return true;
    }
  }
  return false;
}

bool CcdParser::OnKeyLine(std::string_view line, std::size_t pos) {
  const std::string key = ReadWord(line, pos);
  int64_t value = 0;
  switch (section_) {
    case Section::kNone:
      return true;
    case Section::kDisc:
      if (!EqualsIgnoreCase(key, "TocEntries")) return true;
      if (!ReadAssignedNumber(line, pos, &value)) return false;
      toc_entries_ = value;
      return true;
    case Section::kEntry: {
      const std::optional<EntryKey> entry_key = EntryKeyOf(key);
      if (!entry_key) return true;
      if (!ReadAssignedNumber(line, pos, &value)) return false;
      SetEntryKey(entries_.back(), *entry_key, value);
      return true;
    }
    case Section::kTrack:
      if (EqualsIgnoreCase(key, "MODE")) {
        if (!ReadAssignedNumber(line, pos, &value)) return false;
        const uint8_t mode = uint8_t(value);
        entries_[track_entry_].e.track_mode = mode == 1 || mode == 2 ? mode : kTrackModeAudio;
        return true;
      }
      if (form_ == EntryForm::kDiscLayout && EqualsIgnoreCase(key, "INDEX")) {
        // "INDEX 0=lba" gives index 00; other index numbers are not used.
        SkipBlanks(line, pos);
        int64_t index = 0;
        if (!ParseCcdNumber(ReadWord(line, pos), &index) || index != 0) return true;
        if (!ReadAssignedNumber(line, pos, &value)) return false;
        entries_[track_entry_].has_index0 = true;
        entries_[track_entry_].index0 = value;
      }
      return true;
  }
  return true;
}

bool CcdParser::CheckNewestEntry() {
  const ZELL_TRACK_STRUCTURE& e = entries_.back().e;
  if (e.session == session_counter_ + 1)
    ++session_counter_;
  else if (e.session != session_counter_)
    return false;
  if (e.is_track_point()) {
    if (e.point != track_counter_ + 1) return false;
    ++track_counter_;
  }
  return true;
}

ZELL_TRACK_STRUCTURE CcdParser::Assemble(const CcdEntry& c) const {
  ZELL_TRACK_STRUCTURE e = c.e;
  e.adr_control = uint8_t((c.adr << 4) | (c.control & 0x0F));
  e.pmin = uint8_t(c.pmin);
  // The track table carries ZERO in byte 7; the layout keeps the high part
  // of the minutes there.
  e.pmin_high = form_ == EntryForm::kTrackTable ? c.zero : uint8_t(c.pmin >> 8);
  return e;
}

uint32_t CcdParser::Frames(const ZELL_TRACK_STRUCTURE& e) const {
  if (form_ == EntryForm::kDiscLayout) return e.address_frames();
  return msf_to_frames(e.pmin, e.psec, e.pframe);
}

std::optional<std::vector<ZELL_TRACK_STRUCTURE>> CcdParser::Place(uint64_t image_size) {
  std::vector<ZELL_TRACK_STRUCTURE> out;
  out.reserve(entries_.size());
  for (const CcdEntry& c : entries_) out.push_back(Assemble(c));

  // The current session: its lead-out [frames] (0 = none yet) and its last
  // track so far (an index into out, or kNoTrack).
  constexpr std::size_t kNoTrack = SIZE_MAX;
  bool have_session = false;
  uint8_t session = 0;
  uint32_t lead_out = 0;
  std::size_t last_track = kNoTrack;
  auto close_session = [&]() {
    if (last_track == kNoTrack) return true;
    ZELL_TRACK_STRUCTURE& last = out[last_track];
    if (lead_out <= uint32_t(last.start_frames)) return false;
    last.length = lead_out - uint32_t(last.start_frames);
    return true;
  };

  for (std::size_t i = 0; i < out.size(); ++i) {
    ZELL_TRACK_STRUCTURE& e = out[i];
    if (!have_session || e.session != session) {
      if (!close_session()) return std::nullopt;
      have_session = true;
      session = e.session;
      lead_out = 0;
      last_track = kNoTrack;
    }
    if (e.point == zvx_track::kPointLeadOut) {
      lead_out = Frames(e);
      continue;
    }
    if (!e.is_track_point()) continue;
    const uint32_t start = Frames(e);
    if (start == 0) return std::nullopt;
    if (last_track != kNoTrack) {
      ZELL_TRACK_STRUCTURE& previous = out[last_track];
      if (start <= uint32_t(previous.start_frames)) return std::nullopt;
      previous.length = start - uint32_t(previous.start_frames);
    }
    // The IMG holds every sector from LBA 0 on; a start before LBA 0 has no
    // place in it.
    if (start < kLeadInFrames || uint64_t(start - kLeadInFrames) * kRawSectorBytes >= image_size) return std::nullopt;
    const uint32_t lba = start - kLeadInFrames;
    e.file_offset = uint64_t(lba) * kRawSectorBytes;
    e.stride = kRawSectorBytes;
    e.main_sector_size = kRawSectorBytes;
    LayOutSectors(e);  // audio, Mode 1 and Mode 2 at 2352 always fit
    e.start_frames = int32_t(start);
    if (form_ == EntryForm::kDiscLayout && entries_[i].has_index0) {
      if (int64_t(lba) < entries_[i].index0) return std::nullopt;
      e.pregap = uint32_t(int64_t(lba) - entries_[i].index0);
    }
    last_track = i;
  }
  if (!close_session()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<CcdDescription> ReadCcdDescription(const char* ccd_path, EntryForm form) {
  if (ccd_path == nullptr) return std::nullopt;
  const std::optional<std::string> text = ReadWholeTextFile(ccd_path);
  if (!text) return std::nullopt;
  CcdDescription out;
  out.data_path = ReplaceExtension(ccd_path, ".img");

  CcdParser parser(form);
  if (!parser.Parse(*text) || parser.empty()) return std::nullopt;
  uint64_t image_size = 0;
  if (!SizeOfFileAt(out.data_path.c_str(), &image_size)) return std::nullopt;
  std::optional<std::vector<ZELL_TRACK_STRUCTURE>> entries = parser.Place(image_size);
  if (!entries) return std::nullopt;
  out.entries = std::move(*entries);
  return out;
}

}  // namespace corv
