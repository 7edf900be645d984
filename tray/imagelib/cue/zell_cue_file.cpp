/*
 * Presents a CUE sheet's data as a read-only stream of 2048-byte user-data sectors. Open parses
 * the sheet in the reader dialect, builds one CUE_TRACK_ENTRY per track and attaches the data
 * file, or the joined files of a multi-file sheet, as the byte source. FinishOpen then measures
 * the source, looks for ISO 9660 volumes on data tracks and picks a session, whose descriptor
 * sectors SelectSession copies into overlay_. Read serves stream sectors from 16 on out of that
 * copy while it lasts and reads every other sector from the source at the 2352-byte stride past
 * its track's header.
 */
#include "tray/imagelib/cue/zell_cue_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "tray/imagelib/cue/cue_file_layout.h"
#include "tray/imagelib/cue/cue_sheet.h"
#include "tray/imagelib/file/joined_raw_file.h"
#include "tray/imagelib/file/stream_position.h"

namespace corv {
namespace {

constexpr uint64_t kFirstDescriptorSector = 16;
constexpr std::size_t kCreationDateOffset = 813;  // in a primary volume descriptor
constexpr uint8_t kSetTerminator = 255;

int32_t ReaderMode(CueModeWord word) {
  switch (word) {
    case CueModeWord::kAudio: return kCueModeAudio;
    case CueModeWord::kMode0: return kCueModeMode0;
    case CueModeWord::kMode1: return kCueModeMode1;
    case CueModeWord::kMode2: return kCueModeMode2;
  }
  return kCueModeAudio;
}

// `shift` [sectors] moves the INDEX time from its file's start to the joined files' start.
CUE_TRACK_ENTRY ReaderEntry(const CueSheetTrack& t, int64_t shift) {
  CUE_TRACK_ENTRY e;
  e.track = int32_t(t.number);
  e.session = int32_t(t.session);
  e.mode = ReaderMode(t.mode);
  // Example: INDEX 01 at 00:02:00 (150 frames) in a file shifted by 1000 gives 1150, kept as 0
  // minutes, 15 seconds, frame 25.
  e.index_frames = uint32_t(t.index_frames + shift);
  e.index_minutes = uint8_t(e.index_frames / 4500);
  e.index_seconds = uint8_t((e.index_frames % 4500) / 75);
  e.index_frames_part = uint8_t(e.index_frames % 75);
  e.pregap = uint32_t(t.pregap);
  e.postgap = uint32_t(t.postgap);
  e.flags = t.flags;
  return e;
}

// Type byte 1 followed by the ISO 9660 standard identifier.
bool IsPrimaryDescriptor(const uint8_t* s) { return s[0] == 1 && std::memcmp(s + 1, "CD001", 5) == 0; }

// "YYYY-MM-DD-HH MM:SS:CC" from the 16 digits of a descriptor date field.
void FormatCreationDate(const uint8_t* d, char* out) {
  auto c = [d](int i) { return char(d[i]); };
  // Sixteen characters and six separators fill exactly the 22 characters plus NUL that
  // kCreationDateTextSize allows.
  std::snprintf(out, kCreationDateTextSize, "%c%c%c%c-%c%c-%c%c-%c%c %c%c:%c%c:%c%c", c(0), c(1), c(2), c(3), c(4),
                c(5), c(6), c(7), c(8), c(9), c(10), c(11), c(12), c(13), c(14), c(15));
}

}  // namespace

ZellCUEFile::ZellCUEFile() = default;

ZellCUEFile::~ZellCUEFile() { ZellCUEFile::Close(); }

bool ZellCUEFile::Open(const char* path, const char* /*mode: the sheet and data are read-only*/) {
  // Reopening closes first, so tracks from an earlier sheet never mix in.
  if (IsOpen()) Close();
  cancelled_ = 0;
  CueSheet sheet;
  if (!ParseCueSheet(path, CueDialect::kReader, &sheet)) return false;
  if (sheet.tracks.empty()) return false;
  // Multi-file sheets build their entries with per-file shifts in OpenFiles.
  if (sheet.IsMultiFile()) return OpenFiles(sheet);
  if (sheet.data_path.empty()) return false;
  for (const CueSheetTrack& t : sheet.tracks) {
    // Shift 0: a single-file sheet's times are already positions in its one file.
    tracks_.push_back(ReaderEntry(t, 0));
  }
  data_path_ = sheet.data_path;
  std::unique_ptr<ZellRAWFile> data(OpenRawFile(data_path_.c_str(), "rb"));
  if (!data) {
    Close();
    return false;
  }
  AttachSource(std::move(data));
  // Close on failure drops the entries added above, so a failed Open leaves nothing behind.
  if (!FinishOpen()) {
    Close();
    return false;
  }
  return true;
}

bool ZellCUEFile::OpenFiles(const CueSheet& sheet) {
  const std::optional<CueFileLayout> layout = LayOutCueFiles(sheet);
  if (!layout) return false;
  // The stream counts 2352-byte sectors across the joined files: a file
  // that ends inside a sector would shift every later one.
  for (std::size_t f = 0; f + 1 < layout->sizes.size(); ++f) {
    // Only the last file may end partway through a sector.
    if (layout->sizes[f] % kCueSectorStride != 0) return false;
  }
  for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
    tracks_.push_back(ReaderEntry(sheet.tracks[i], layout->ShiftOfTrack(i)));
  }
  // data_path_ names the first file of the join.
  data_path_ = layout->paths.front();
  auto joined = std::make_unique<JoinedRawFile>();
  if (!joined->OpenFiles(layout->paths)) {
    Close();
    return false;
  }
  AttachSource(std::move(joined));
  if (!FinishOpen()) {
    Close();
    return false;
  }
  return true;
}

bool ZellCUEFile::FinishOpen() {
  file_->Seek(0, kSeekEnd);
  size_ = uint64_t(file_->Tell());
  file_->Seek(0, kSeekStart);
  // Integer division drops a trailing partial sector, so it is never read.
  sector_count_ = size_ / kCueSectorStride;
  position_ = 0;
  ScanVolumes();
  int32_t session = DefaultSession();
  // The hook is asked only when the last track lies outside session 1; a nonzero answer cancels
  // the open and sets cancelled_.
  if (tracks_.back().session != 1 && CallHook(kHookChooseSession, file_.get(), &session) != 0) {
    cancelled_ = 1;
    return false;
  }
  // The result is ignored: a session that does not begin with a data track leaves the overlay
  // empty.
  SelectSession(session);
  return true;
}

void ZellCUEFile::ScanVolumes() {
  uint8_t sector[kUserDataSize];
  for (CUE_TRACK_ENTRY& t : tracks_) {
    if (!t.is_data()) continue;
    // Descriptors begin 16 sectors into the track; a sector past the end or a short read leaves
    // the track without a volume.
    if (!ReadSourceSector(uint64_t(t.index_frames) + kFirstDescriptorSector, t.header_skip(), sector)) continue;
    if (!IsPrimaryDescriptor(sector)) continue;
    t.has_volume = 1;
    FormatCreationDate(sector + kCreationDateOffset, t.creation_date);
  }
}

int32_t ZellCUEFile::DefaultSession() const {
  // When the last track is in session 1 the disc is read as session 1; otherwise the session of
  // the last data track is taken.
  if (tracks_.back().session == 1) return 1;
  for (auto it = tracks_.rbegin(); it != tracks_.rend(); ++it) {
    if (it->is_data()) return it->session;
  }
  return 1;
}

bool ZellCUEFile::SelectSession(int32_t session) {
  // Cleared first so a rejected session leaves no old overlay.
  overlay_.clear();
  const auto first = std::find_if(tracks_.begin(), tracks_.end(),
                                  [session](const CUE_TRACK_ENTRY& t) { return t.session == session; });
  // The session's first track must be a data track; its descriptors are read from 16 sectors into
  // it.
  if (first == tracks_.end() || !first->is_data()) return false;
  uint64_t s = uint64_t(first->index_frames) + kFirstDescriptorSector;
  const uint32_t skip = first->header_skip();
  uint8_t sector[kUserDataSize];
  auto append = [this, &sector] { overlay_.insert(overlay_.end(), sector, sector + kUserDataSize); };

  // The ISO 9660 descriptor set, up to and including its terminator.
  if (first->has_volume) {
    // Copies sectors while they carry CD001, including the type 255 terminator and stopping after
    // it; a sector without CD001 is not copied and s stays on it.
    while (ReadSourceSector(s, skip, sector) && std::memcmp(sector + 1, "CD001", 5) == 0) {
      append();
      ++s;
      if (sector[0] == kSetTerminator) break;
    }
  }
  // The UDF volume recognition sequence that follows it.
  if (ReadSourceSector(s, skip, sector) && std::memcmp(sector + 1, "NSR0", 4) == 0) {
    do {
      if (std::memcmp(sector + 1, "TEA01", 5) == 0) {
        append();
        break;
      }
      if (std::memcmp(sector + 1, "NSR0", 4) != 0 && std::memcmp(sector + 1, "BOOT2", 5) != 0) break;
      append();
      ++s;
    } while (ReadSourceSector(s, skip, sector));
  }
  return true;
}

bool ZellCUEFile::ReadSourceSector(uint64_t sector, uint32_t skip, uint8_t* out) {
  // Sectors at or past sector_count_ cannot be read.
  if (!file_ || sector >= sector_count_) return false;
  // Byte offset = sector × stride + header bytes; for sector 20 of a Mode 1 track that is 20 ×
  // 2352 + 16.
  file_->Seek(int64_t(sector * kCueSectorStride + skip), kSeekStart);
  return file_->Read(out, 1, kUserDataSize) == kUserDataSize;
}

// The last track, in table order, starting at or before n; with starts in increasing order that is
// the track holding n.
const CUE_TRACK_ENTRY* ZellCUEFile::TrackOfSector(uint64_t n) const {
  const CUE_TRACK_ENTRY* found = nullptr;
  for (const CUE_TRACK_ENTRY& t : tracks_) {
    if (t.index_frames <= n) found = &t;
  }
  return found;
}

bool ZellCUEFile::ReadStreamSector(uint64_t n, uint8_t* out) {
  // Sectors before the first track's start are not part of the stream.
  if (tracks_.empty() || n >= sector_count_ || n < tracks_.front().index_frames) return false;
  // Sectors 16 up to 16 plus the count OverlaySectors gives come from the overlay copy, whatever
  // track they lie in.
  if (n >= kFirstDescriptorSector && n < kFirstDescriptorSector + OverlaySectors()) {
    std::memcpy(out, overlay_.data() + (n - kFirstDescriptorSector) * kUserDataSize, kUserDataSize);
    return true;
  }
  const CUE_TRACK_ENTRY* track = TrackOfSector(n);
  return ReadSourceSector(n, track ? track->header_skip() : 0, out);
}

std::size_t ZellCUEFile::Read(void* buffer, std::size_t count) {
  if (!file_ || buffer == nullptr) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  std::size_t done = 0;
  uint8_t sector[kUserDataSize];
  while (done < count) {
    // Example: position 5000 gives sector 2, offset 904 within it, and at most 1144 bytes from
    // that sector.
    const uint64_t n = uint64_t(position_) / kUserDataSize;
    const std::size_t within = std::size_t(uint64_t(position_) % kUserDataSize);
    const std::size_t take = std::min(count - done, kUserDataSize - within);
    // Whole aligned sectors go straight into the caller's buffer; partial ones pass through the
    // local copy.
    if (within == 0 && take == kUserDataSize) {
      // A failed sector stops the read; done counts only bytes delivered.
      if (!ReadStreamSector(n, out + done)) break;
    } else {
      if (!ReadStreamSector(n, sector)) break;
      std::memcpy(out + done, sector + within, take);
    }
    done += take;
    position_ += int64_t(take);
  }
  return done;
}

// The stream is read-only: nothing is ever written.
std::size_t ZellCUEFile::Write(const void*, std::size_t) { return 0; }

int ZellCUEFile::Seek(int64_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case kSeekStart: base = 0; break;
    case kSeekCurrent: base = position_; break;
    case kSeekEnd: base = StreamEnd(); break;
    // An unknown origin returns 1 and leaves the position as it was.
    default: return 1;
  }
  int64_t target = position_;
  // Targets past the end stop at StreamEnd; 0 is returned whether or not OffsetPosition accepted
  // the move.
  if (OffsetPosition(base, offset, &target)) position_ = std::min(target, StreamEnd());
  return 0;
}

int64_t ZellCUEFile::Tell() { return position_; }

// data_path_ survives this; Close clears it as well.
void ZellCUEFile::ResetStream() {
  tracks_.clear();
  overlay_.clear();
  position_ = 0;
  sector_count_ = 0;
}

void ZellCUEFile::Close() {
  ZellFile::Close();
  ResetStream();
  data_path_.clear();
}

// Sheets cannot be created through this class.
bool ZellCUEFile::Create(const char*) { return false; }

}  // namespace corv
