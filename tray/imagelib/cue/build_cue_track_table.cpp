#include "tray/imagelib/cue/build_cue_track_table.h"

#include <memory>

#include "shared/records/data_file_list.h"
#include "shared/records/mount_request.h"
#include "tray/imagelib/cue/cue_file_layout.h"
#include "tray/imagelib/cue/cue_sheet.h"
#include "tray/imagelib/cue/track_entry_layout.h"
#include "tray/imagelib/file/zell_raw_file.h"

namespace corv {
namespace {

void SetMsf(uint64_t frames, ZVX_TRACK_STRUCTURE* entry) {
  entry->pmin = uint8_t(frames / 4500);  // the record holds one byte of minutes
  entry->psec = uint8_t((frames % 4500) / 75);
  entry->pframe = uint8_t(frames % 75);
}

SectorMode ModeOf(CueModeWord word) {
  switch (word) {
    case CueModeWord::kMode1: return SectorMode::kMode1;
    case CueModeWord::kMode2: return SectorMode::kMode2;
    default: return SectorMode::kAudio;
  }
}

std::optional<uint64_t> DataFileSize(const std::string& path) {
  std::unique_ptr<ZellRAWFile> file(OpenRawFile(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  file->Seek(0, kSeekEnd);
  return uint64_t(file->Tell());
}

// A0, A1 or A2 lead-in entry: session 1, the first track's adr_control and
// mode, stride and main size 2352, everything else 0.
ZVX_TRACK_STRUCTURE LeadInEntry(const ZVX_TRACK_STRUCTURE& first, uint8_t point) {
  ZVX_TRACK_STRUCTURE e;
  e.session = 1;
  e.adr_control = first.adr_control;
  e.track_mode = first.track_mode;
  e.point = point;
  e.stride = 2352;
  e.main_sector_size = 2352;
  e.sync_stored = e.header_stored = e.subheader_stored = e.user_data_stored = e.edc_ecc_stored = 0;
  return e;
}

// The track's entry once its place is known: start [frames, 150 = LBA 0],
// length [sectors] and where its first sector lies in the data [bytes].
void FillTrackEntry(const CueSheetTrack& t, int64_t start_frames, uint64_t length, uint64_t offset,
                    ZVX_TRACK_STRUCTURE* e) {
  const bool is_data = t.mode == CueModeWord::kMode1 || t.mode == CueModeWord::kMode2;
  e->session = 1;
  e->adr_control = uint8_t((is_data ? 0x14 : 0x10) | t.flags);
  e->point = uint8_t(t.number);
  SetMsf(uint64_t(start_frames), e);
  e->track_mode = t.mode == CueModeWord::kMode1 ? 1 : t.mode == CueModeWord::kMode2 ? 2 : zvx_track::kModeAudio;
  e->length = uint32_t(length);
  e->file_offset = offset;
  e->stride = uint32_t(t.sector_size);
  e->main_sector_size = uint32_t(t.sector_size);
  e->start_frames = int32_t(start_frames);
}

// A0, A1, A2, then the tracks.
std::vector<ZVX_TRACK_STRUCTURE> WithLeadInEntries(const CueSheet& sheet, const std::vector<ZVX_TRACK_STRUCTURE>& tracks,
                                                   uint64_t lead_out) {
  const ZVX_TRACK_STRUCTURE& first = tracks.front();
  std::vector<ZVX_TRACK_STRUCTURE> entries;
  entries.reserve(tracks.size() + 3);
  ZVX_TRACK_STRUCTURE a0 = LeadInEntry(first, zvx_track::kPointFirstTrack);
  a0.pmin = 1;
  a0.psec = sheet.tracks.front().mode == CueModeWord::kMode2 ? 2 : 0;
  ZVX_TRACK_STRUCTURE a1 = LeadInEntry(first, zvx_track::kPointLastTrack);
  a1.pmin = uint8_t(tracks.size());
  ZVX_TRACK_STRUCTURE a2 = LeadInEntry(first, zvx_track::kPointLeadOut);
  SetMsf(lead_out, &a2);
  entries.push_back(a0);
  entries.push_back(a1);
  entries.push_back(a2);
  entries.insert(entries.end(), tracks.begin(), tracks.end());
  return entries;
}

// One FILE per track (or per group of tracks): each file's times count from
// its own start. Disc addresses run on from file to file (the sectors of the
// files before it, see cue_file_layout.h); offsets are in the joined files. A
// track runs to the next track's start in the same file, else to its file's
// end.
std::optional<std::vector<uint8_t>> BuildMultiFileTable(const char* cue_path, const CueSheet& sheet) {
  const std::optional<CueFileLayout> layout = LayOutCueFiles(sheet);
  if (!layout) return std::nullopt;
  std::vector<ZVX_TRACK_STRUCTURE> tracks;
  uint64_t lead_out = 0;  // [frames]
  uint64_t running = 0;   // [bytes] in the joined files
  for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
    const CueSheetTrack& t = sheet.tracks[i];
    if (t.start_frames == 0) return std::nullopt;
    const std::size_t f = layout->file_of_track[i];
    ZVX_TRACK_STRUCTURE e;
    if (!SetSectorLayout(ModeOf(t.mode), t.sector_size, &e)) return std::nullopt;
    const uint64_t sector_size = uint64_t(t.sector_size);
    const uint64_t local = uint64_t(t.start_frames - 150);  // [sectors] from the file's start
    const bool first_in_file = i == 0 || layout->file_of_track[i - 1] != f;
    if (first_in_file) {
      if (local > layout->sizes[f] / sector_size) return std::nullopt;
      running = layout->bases[f] + local * sector_size;
    }
    const uint64_t file_end = layout->bases[f] + layout->sizes[f];
    if (running >= file_end) return std::nullopt;
    const bool last_in_file = i + 1 == sheet.tracks.size() || layout->file_of_track[i + 1] != f;
    uint64_t length;  // [sectors]
    if (!last_in_file) {
      const int64_t next = sheet.tracks[i + 1].start_frames;
      if (next == 0 || next <= t.start_frames) return std::nullopt;
      length = uint64_t(next - t.start_frames);
    } else {
      length = (file_end - running) / sector_size;
      if (length == 0) return std::nullopt;
    }
    const int64_t start = t.start_frames + layout->frame_shift[f];
    FillTrackEntry(t, start, length, running, &e);
    tracks.push_back(e);
    lead_out = uint64_t(start) + length;
    if (length > (UINT64_MAX - running) / sector_size) return std::nullopt;
    running += length * sector_size;
  }
  std::vector<DataFileSpec> files;
  for (std::size_t f = 0; f < layout->paths.size(); ++f) files.push_back({layout->paths[f], layout->bases[f]});
  return build_multi_file_mount_request(0, files, cue_path, WithLeadInEntries(sheet, tracks, lead_out));
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildCueTrackTable(const char* cue_path) {
  CueSheet sheet;
  if (!ParseCueSheet(cue_path, CueDialect::kBuilder, &sheet)) return std::nullopt;
  if (sheet.tracks.empty()) return std::nullopt;
  if (sheet.IsMultiFile()) return BuildMultiFileTable(cue_path, sheet);
  if (sheet.data_path.empty()) return std::nullopt;
  const std::optional<uint64_t> file_size = DataFileSize(sheet.data_path);
  if (!file_size) return std::nullopt;

  std::vector<ZVX_TRACK_STRUCTURE> tracks;
  uint64_t running = 0;  // [bytes] in the data file
  uint64_t lead_out = 0;  // [frames]
  for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
    const CueSheetTrack& t = sheet.tracks[i];
    if (running >= *file_size || t.start_frames == 0) return std::nullopt;
    const uint64_t sector_size = uint64_t(t.sector_size);
    ZVX_TRACK_STRUCTURE e;
    if (!SetSectorLayout(ModeOf(t.mode), t.sector_size, &e)) return std::nullopt;
    uint64_t length;  // [sectors]
    if (i + 1 < sheet.tracks.size()) {
      const int64_t next = sheet.tracks[i + 1].start_frames;
      if (next == 0 || next <= t.start_frames) return std::nullopt;
      length = uint64_t(next - t.start_frames);
    } else {
      length = (*file_size - running) / sector_size;
      if (length == 0) return std::nullopt;
      lead_out = uint64_t(t.start_frames) + length;
    }
    FillTrackEntry(t, t.start_frames, length, running, &e);
    tracks.push_back(e);
    // A length that runs past the file is caught by the next track's check.
    if (length > (UINT64_MAX - running) / sector_size) return std::nullopt;
    running += length * sector_size;
  }

  return build_table_mount_request(0, sheet.data_path, cue_path, WithLeadInEntries(sheet, tracks, lead_out));
}

}  // namespace corv
