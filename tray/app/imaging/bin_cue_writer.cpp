// BIN/CUE writer: every sector of the disc as a 2352-byte raw sector in the
// BIN file, and a cue sheet describing its sessions and tracks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shared/records/endian.h"
#include "tray/app/imaging/disc_pieces.h"
#include "tray/app/imaging/image_run.h"
#include "tray/app/imaging/output_file.h"
#include "tray/app/imaging/read_results.h"

namespace corv::app {
namespace {

// Bytes in a raw sector. This is the unit of both the BIN file and the piece length.
constexpr uint32_t kRaw = 2352;
// Bytes in each descriptor of the full table of contents, which follow its 4-byte header.
constexpr std::size_t kFullTocDescriptor = 11;

// Only the file name goes into the FILE line, so the sheet names the BIN file beside it. Only '/'
// is taken as a separator.
std::string file_name_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string format(const char* f, unsigned a) {
  char text[64];
  std::snprintf(text, sizeof text, f, a);
  return text;
}

struct SessionTracks {
  uint32_t first = 0, last = 0;
};

}  // namespace

// A dot before the last slash belongs to a directory: "d.v/img" becomes "d.v/img.cue", and
// "a/img.bin" becomes "a/img.cue".
std::string cue_sheet_path(const std::string& bin_path) {
  const std::size_t slash = bin_path.rfind('/');
  const std::size_t dot = bin_path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return bin_path + ".cue";
  return bin_path.substr(0, dot) + ".cue";
}

void write_bin_cue_image(ImageRun& run) {
  bool ready = false;
  if (!run.drive.test_unit_ready(&ready) || !ready) return run.set_read_result(kReadResultNoDisc);
  std::vector<CDC_TOC_DESC> toc;
  if (!run.drive.read_toc(1, &toc) || toc.empty()) return run.set_read_result(kReadResultNoTrackInfo);
  uint32_t last_lba = 0;
  if (!run.drive.read_capacity(&last_lba, nullptr)) return run.set_read_result(kReadResultNoTrackInfo);
  // READ CAPACITY gives the last block, so the sector count is one more.
  const uint32_t disc_size = last_lba + 1;

  OutputFile cue;
  if (!cue.create(run.sheet_write_path())) return run.set_read_result(kReadResultCannotCreate);

  // Sessions from the full table of contents of session 1, else one session.
  std::vector<SessionTracks> sessions;
  const std::vector<uint8_t> full = run.drive.read_full_toc(1);
  // The first two bytes give the length of the data after them. Below 2 there are no session
  // numbers, so the whole table of contents is taken as one session holding every track.
  if (full.size() < 4 || load_be16(full.data()) < 2) {
    sessions.push_back({1, uint32_t(toc.size())});
  } else {
    const uint8_t count = full[3];
    // Descriptors are scanned only up to the length the header gives, or to what was read if that
    // is shorter.
    const std::size_t end = std::min<std::size_t>(full.size(), std::size_t(load_be16(full.data())) + 2);
    // s != 0 ends the loop when count is 255 and s wraps from 255 to 0.
    for (uint8_t s = 1; s <= count && s != 0; ++s) {
      SessionTracks tracks;
      for (std::size_t at = 4; at + kFullTocDescriptor <= end; at += kFullTocDescriptor) {
        if (full[at] != s) continue;
        // Point A0 gives the session's first track and A1 its last, each in byte 8. A session
        // without them keeps 0 and fails the range check below.
        if (full[at + 3] == 0xA0) tracks.first = full[at + 8];
        if (full[at + 3] == 0xA1) tracks.last = full[at + 8];
      }
      sessions.push_back(tracks);
    }
  }

  std::string sheet = "FILE \"" + file_name_part(run.output_path) + "\" BINARY\r\n";
  // A disc with one session and one track gets no REM SESSION lines.
  const bool single = sessions.size() == 1 && toc.size() == 1;
  for (std::size_t s = 0; s < sessions.size(); ++s) {
    const SessionTracks t = sessions[s];
    // A session without a usable track range stops the sheet there with the track-info result. The
    // partial sheet is still written, but the check after closing it skips the BIN file.
    if (t.first == 0 || t.last == 0 || t.last < t.first || t.last > toc.size()) {
      run.set_read_result(kReadResultNoTrackInfo);
      break;
    }
    if (!single) sheet += format("REM SESSION %02u\r\n", unsigned(s + 1));
    for (uint32_t j = t.first; j <= t.last; ++j) {
      const CDC_TOC_DESC& d = toc[j - 1];
      sheet += format("   TRACK %02u", j);
      if (d.is_data()) {
        uint8_t mode = 1;
        // The mode is read four sectors past the track start. A failed read counts as mode 1, and
        // a mode above 2 leaves the type off the TRACK line.
        if (!run.drive.read_data_mode(d.lba + 4, &mode)) mode = 1;
        if (mode <= 2) sheet += format(" MODE%u/2352", mode);
      } else {
        sheet += " AUDIO";
      }
      sheet += "\r\n";
      const Msf msf = lba_to_msf(d.lba);
      char index[64];
      std::snprintf(index, sizeof index, "      INDEX 01 %02u:%02u:%02u\r\n", msf.minutes, msf.seconds, msf.frames);
      sheet += index;
    }
  }
  cue.write(sheet.data(), sheet.size());
  if (!cue.close()) return run.set_read_result(kReadResultCannotCreate);
  // A result set while building the sheet stops the run here, after the sheet has been saved.
  if (run.read_result() != kReadResultOk) return;

  OutputFile bin;
  if (!bin.create(run.output_write_path())) return run.set_read_result(kReadResultCannotCreate);
  // Pieces are whole raw sectors that fit in one transfer, with at least one: a 65536-byte
  // transfer gives 27 sectors (63504 bytes).
  const uint32_t piece = std::max<uint32_t>(1, run.transfer_size / kRaw);
  run.progress.set_range(0, disc_size);
  // The drive reads the next pieces while the file takes this one.
  DiscPieces plan;
  plan.end = disc_size;
  plan.max_piece = piece;
  plan.read = SectorRead::kRaw;
  const std::unique_ptr<PieceSource> pieces = read_disc(run.drive, std::move(plan), [&run] { return run.cancelled(); });
  Piece p;
  // A failed write leaves the loop without setting a result here; only the close below can report
  // it.
  while (!run.cancelled() && pieces->next(&p)) {
    if (!bin.write(p.data, std::size_t(p.count) * kRaw)) break;
    run.progress.set_position(p.at + p.count);
  }
  if (!bin.close()) run.set_read_result(kReadResultCannotCreate);
}

}  // namespace corv::app
