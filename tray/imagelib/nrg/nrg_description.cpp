#include "tray/imagelib/nrg/nrg_description.h"

#include <cstring>
#include <memory>

#include "shared/records/endian.h"
#include "tray/imagelib/nrg/description_files.h"
#include "tray/imagelib/nrg/nrg_layout.h"

namespace corv {

namespace {

using namespace nrg;

bool IdIs(const uint8_t* id, const char* expected) { return std::memcmp(id, expected, 4) == 0; }

// Value of a BCD track byte 01..99, or 0 when the byte is no such value.
uint32_t BcdTrackNumber(uint8_t b) {
  const uint32_t high = b >> 4, low = b & 0x0F;
  if (high > 9 || low > 9) return 0;
  return high * 10 + low;
}

// CUEX keeps CONTROL in the high nibble; track entries want ADR there.
uint8_t SwapNibbles(uint8_t b) { return uint8_t((b << 4) | (b >> 4)); }

// The time of one cue point: its LBA, and the bytes to write when the point
// carries minutes, seconds, frames itself.
struct CuePointTime {
  int64_t lba = 0;
  bool has_msf = false;
  uint8_t m = 0, s = 0, f = 0;

  uint32_t frames() const { return uint32_t(lba + kLeadInFrames); }  // wraps below -150
};

CuePointTime CuePointTimeOf(const uint8_t* point) {
  CuePointTime t;
  if (point[kCueIndex.offset] & kCueIndexHasTime) {
    t.has_msf = true;
    t.m = point[kCueTime.offset];
    t.s = point[kCueTime.offset + 1];
    t.f = point[kCueTime.offset + 2];
    t.lba = int64_t(msf_to_frames(t.m, t.s, t.f)) - kLeadInFrames;
  } else {
    t.lba = int32_t(load_be32(point + kCueAddress.offset));
  }
  return t;
}

void WriteCuePointTime(ZELL_TRACK_STRUCTURE& e, const CuePointTime& t, EntryForm form) {
  if (t.has_msf) {
    e.pmin = t.m;
    e.psec = t.s;
    e.pframe = t.f;
  } else {
    SetEntryTime(e, t.frames(), form);
  }
  if (form == EntryForm::kDiscLayout) e.start_frames = int32_t(t.frames());
}

bool TimeIsZero(const ZELL_TRACK_STRUCTURE& e, EntryForm form) {
  const bool high_zero = form == EntryForm::kTrackTable || e.pmin_high == 0;
  return high_zero && e.pmin == 0 && e.psec == 0 && e.pframe == 0;
}

// Track mode of a DAOX sector mode byte; 0 for an unknown mode.
uint8_t TrackModeOfSectorMode(uint8_t mode) {
  switch (mode) {
    case 0x00: case 0x05: case 0x0F: return kTrackModeMode1;
    case 0x02: case 0x03: case 0x06: return kTrackModeMode2;
    case 0x07: return kTrackModeAudio;
    default: return 0;
  }
}

class NrgChunkWalk {
 public:
  NrgChunkWalk(ZellRAWFile& file, EntryForm form) : file_(file), form_(form) {}

  bool Run(uint64_t first_chunk);
  std::vector<ZELL_TRACK_STRUCTURE>& entries() { return entries_; }

 private:
  // Reads the data of an interpreted chunk into data_; false when it is
  // larger than 64 KiB or cannot be read whole.
  bool ReadChunkData(uint64_t at, uint32_t size);
  bool OnEtn2();
  bool OnCuex();
  bool OnDaox();
  // First track entry numbered `point`; nullptr when there is none.
  ZELL_TRACK_STRUCTURE* FindTrack(uint32_t point);

  ZellRAWFile& file_;
  const EntryForm form_;
  std::vector<ZELL_TRACK_STRUCTURE> entries_;
  std::vector<uint8_t> data_;
  uint32_t sessions_ = 0;  // sessions built so far
  uint32_t tracks_ = 0;    // tracks built so far by cue points
  // Index 00 cue point waiting for its track's index 01 (layout form: pregap).
  bool index0_pending_ = false;
  uint32_t index0_track_ = 0;
  int64_t index0_lba_ = 0;
};

bool NrgChunkWalk::ReadChunkData(uint64_t at, uint32_t size) {
  if (size > kMaxChunkData) return false;
  data_.resize(size);
  return ReadExactlyAt(file_, at, data_.data(), size);
}

bool NrgChunkWalk::Run(uint64_t first_chunk) {
  uint64_t at = first_chunk;
  for (;;) {
    uint8_t header[kChunkHeaderSize];
    if (!ReadExactlyAt(file_, at, header, sizeof header)) return false;
    const uint32_t size = load_be32(header + kChunkSize.offset);
    at += kChunkHeaderSize;
    const uint8_t* id = header + kChunkId.offset;
    if (IdIs(id, kChunkEnd) || IdIs(id, kSignatureV2)) return true;
    if (IdIs(id, kChunkEtn2) || IdIs(id, kChunkCuex) || IdIs(id, kChunkDaox)) {
      if (!ReadChunkData(at, size)) return false;
      const bool ok = IdIs(id, kChunkEtn2) ? OnEtn2() : IdIs(id, kChunkCuex) ? OnCuex() : OnDaox();
      if (!ok) return false;
    }
    // "SINF", "MTYP" and unknown chunks are skipped. The header read above
    // succeeded, so `at` lies inside the file and cannot overflow here.
    at += size;
  }
}

bool NrgChunkWalk::OnEtn2() {
  // Only the first entry's track size is read; it must be there.
  if (data_.size() < kEtnTrackBytes.end()) return false;
  const uint64_t sectors = load_be64(data_.data() + kEtnTrackBytes.offset) / 2048;
  const uint8_t session = uint8_t(sessions_ + 1);
  const uint8_t adr_control = 0x14;

  ZELL_TRACK_STRUCTURE a0 = EmptyEntry(session, adr_control, zvx_track::kPointFirstTrack);
  a0.pmin = 1;
  ZELL_TRACK_STRUCTURE a1 = EmptyEntry(session, adr_control, zvx_track::kPointLastTrack);
  a1.pmin = 1;
  ZELL_TRACK_STRUCTURE a2 = EmptyEntry(session, adr_control, zvx_track::kPointLeadOut);
  const uint32_t lead_out = uint32_t(sectors + kLeadInFrames);
  SetEntryTime(a2, lead_out, form_);

  ZELL_TRACK_STRUCTURE track = EmptyEntry(session, adr_control, 1);
  SetEntryTime(track, kLeadInFrames, form_);
  track.track_mode = kTrackModeMode1;
  track.stride = 2048;
  track.main_sector_size = 2048;
  track.length = uint32_t(sectors);
  track.file_offset = 0;
  LayOutSectors(track);  // Mode 1 at 2048 always fits
  if (form_ == EntryForm::kDiscLayout) {
    a2.start_frames = int32_t(lead_out);
    track.start_frames = int32_t(kLeadInFrames);
  }
  entries_.insert(entries_.end(), {a0, a1, a2, track});
  ++sessions_;
  return true;
}

bool NrgChunkWalk::OnCuex() {
  const uint8_t session = uint8_t(sessions_ + 1);
  const std::size_t lead_in_at = entries_.size();
  entries_.push_back(EmptyEntry(session, 0, zvx_track::kPointFirstTrack));
  entries_.push_back(EmptyEntry(session, 0, zvx_track::kPointLastTrack));
  entries_.push_back(EmptyEntry(session, 0, zvx_track::kPointLeadOut));
  const uint32_t first_track = tracks_ + 1;
  uint8_t control = 0x14;

  for (std::size_t p = 0; p + kCuePointSize <= data_.size(); p += kCuePointSize) {
    const uint8_t* point = data_.data() + p;
    const uint8_t index = point[kCueIndex.offset];
    const uint8_t track_byte = point[kCueTrack.offset];
    const uint32_t number = BcdTrackNumber(track_byte);
    const CuePointTime time = CuePointTimeOf(point);
    if (number >= 1 && number <= 99) {
      if (!(index & kCueIndexOne)) {
        index0_pending_ = true;
        index0_track_ = number;
        index0_lba_ = time.lba;
        continue;
      }
      if (number != tracks_ + 1) return false;
      ++tracks_;
      ZELL_TRACK_STRUCTURE track = EmptyEntry(session, SwapNibbles(point[kCueAdrControl.offset]), uint8_t(tracks_));
      track.stride = 0;
      track.main_sector_size = 0;
      WriteCuePointTime(track, time, form_);
      if (form_ == EntryForm::kDiscLayout && index0_pending_ && index0_track_ == number) {
        if (time.lba < index0_lba_) return false;
        track.pregap = uint32_t(time.lba - index0_lba_);
      }
      index0_pending_ = false;
      control = track.adr_control;
      entries_.push_back(track);
    } else if (track_byte == kCueLeadOut && (index & kCueIndexOne)) {
      control = SwapNibbles(point[kCueAdrControl.offset]);
      WriteCuePointTime(entries_[lead_in_at + 2], time, form_);
      index0_pending_ = false;
    }
    // Lead-in points and anything else carry nothing the table needs.
  }
  if (tracks_ < first_track) return false;
  entries_[lead_in_at].pmin = uint8_t(first_track);
  entries_[lead_in_at + 1].pmin = uint8_t(tracks_);
  for (std::size_t i = lead_in_at; i < lead_in_at + 3; ++i) entries_[i].adr_control = control;
  ++sessions_;
  return true;
}

ZELL_TRACK_STRUCTURE* NrgChunkWalk::FindTrack(uint32_t point) {
  for (ZELL_TRACK_STRUCTURE& e : entries_)
    if (e.is_track_point() && e.point == point) return &e;
  return nullptr;
}

bool NrgChunkWalk::OnDaox() {
  if (data_.size() < kDaoHeaderSize) return false;
  uint32_t k = data_[kDaoFirstTrack.offset];
  const uint32_t last = data_[kDaoLastTrack.offset];
  if (last < k) return false;
  for (std::size_t at = kDaoHeaderSize; at + kDaoTrackSize <= data_.size() && k <= last; at += kDaoTrackSize) {
    const uint8_t* d = data_.data() + at;
    ZELL_TRACK_STRUCTURE* track = FindTrack(k);
    if (track == nullptr) return false;
    const uint32_t stride = load_be16(d + kDaoTrackSectorSize.offset);
    const uint8_t mode = TrackModeOfSectorMode(d[kDaoTrackMode.offset]);
    const uint64_t start = load_be64(d + kDaoTrackIndex1.offset);
    const uint64_t end = load_be64(d + kDaoTrackEnd.offset);
    if (mode == 0) return false;
    // A zero sector size would divide by zero; an end before the start or a
    // length beyond 32 bits cannot be a track.
    if (stride == 0 || end < start || (end - start) / stride > UINT32_MAX) return false;
    track->stride = stride;
    track->main_sector_size = stride < kRawSectorBytes ? stride : kRawSectorBytes;
    track->track_mode = mode;
    track->file_offset = start;
    track->length = uint32_t((end - start) / stride);
    ++k;
  }
  return true;
}

}  // namespace

std::optional<std::vector<ZELL_TRACK_STRUCTURE>> ReadNrgDescription(const char* nrg_path, EntryForm form) {
  std::unique_ptr<ZellRAWFile> file = OpenForReading(nrg_path);
  if (!file) return std::nullopt;
  const uint64_t file_size = FileSizeOf(*file);
  uint8_t footer[kFooterSize];
  if (file_size < kFooterSize || !ReadExactlyAt(*file, file_size - kFooterSize, footer, sizeof footer))
    return std::nullopt;
  if (!IdIs(footer + kFooterSignature.offset, kSignatureV2)) return std::nullopt;

  NrgChunkWalk walk(*file, form);
  if (!walk.Run(load_be64(footer + kFooterChunkOffset.offset))) return std::nullopt;

  std::vector<ZELL_TRACK_STRUCTURE>& entries = walk.entries();
  for (ZELL_TRACK_STRUCTURE& e : entries) {
    if (e.is_track_point()) {
      if (e.stride == 0 || e.file_offset >= file_size || !LayOutSectors(e)) return std::nullopt;
    } else if (e.point == zvx_track::kPointLeadOut && TimeIsZero(e, form)) {
      return std::nullopt;
    }
  }
  return std::move(entries);
}

}  // namespace corv
