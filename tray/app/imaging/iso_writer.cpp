// ISO writer: the user data of a disc, or of the session the user chose, as
// a plain 2048-byte image.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "shared/records/endian.h"
#include "tray/app/imaging/disc_pieces.h"
#include "tray/app/imaging/image_run.h"
#include "tray/app/imaging/output_file.h"
#include "tray/app/imaging/read_results.h"

namespace corv::app {
namespace {

constexpr uint32_t kUser = 2048;
constexpr uint32_t kFirstDescriptor = 16;  // sector of the first volume descriptor
constexpr std::size_t kVolumeSpaceSize = 80;
constexpr uint8_t kPrimaryDescriptor = 1;
constexpr uint8_t kSetTerminator = 255;
constexpr uint32_t kMaxRelocated = 16;

// The index of the track holding `sector` (the last one starting at or before it).
std::size_t track_of(const std::vector<CDC_TOC_DESC>& toc, uint32_t sector) {
  std::size_t index = 0;
  for (std::size_t i = 0; i < toc.size(); ++i)
    if (toc[i].lba <= sector) index = i;
  return index;
}

}  // namespace

void write_iso_image(ImageRun& run) {
  bool ready = false;
  if (!run.drive.test_unit_ready(&ready) || !ready) return run.set_read_result(kReadResultNoDisc);
  std::vector<CDC_TOC_DESC> toc;
  if (!run.drive.read_toc(1, &toc) || toc.empty()) return run.set_read_result(kReadResultNoTrackInfo);

  uint32_t start = kFirstDescriptor;
  uint32_t chosen = 1;  // track number in the table, from 1
  if (toc.size() == 1) {
    const std::vector<uint8_t> s = run.drive.read_session_information(0);
    if (s.size() >= 12 && load_be16(s.data()) > 9) {
      const uint8_t track = s[6];
      if (track != 0 && track <= toc.size()) {
        start = load_be32(s.data() + 8) + kFirstDescriptor;
        chosen = track;
      }
    }
  } else {
    const uint32_t capacity = disc_size_from_capacity(run.drive);
    std::optional<std::size_t> index = toc.size() - 1;
    if (run.select_track) index = run.select_track(toc, capacity);
    if (!index) return run.fields.request_cancel();
    if (*index >= toc.size()) return run.set_read_result(kReadResultNoTrackInfo);
    start = toc[*index].lba + kFirstDescriptor;
    chosen = uint32_t(*index + 1);
  }
  if (run.drive.cd_read_test() && !toc[chosen - 1].is_data()) return run.set_read_result(kReadResultAudio);

  std::vector<uint8_t> sector(kUser);
  if (!run.drive.read_sectors(start, 1, sector.data(), sector.size()))
    return run.set_read_result(kReadResultNoTrackInfo);
  uint32_t end;
  const uint32_t volume_space = load_le32(sector.data() + kVolumeSpaceSize);
  // A descriptor that gives no size says nothing about the volume's end: the
  // disc size is taken then, rather than a successful empty image.
  if (is_volume_descriptor(sector.data(), kPrimaryDescriptor) && volume_space != 0) {
    end = start + volume_space - kFirstDescriptor;
  } else {
    end = disc_size_from_capacity(run.drive);
    if (end == 0) return run.set_read_result(kReadResultNoTrackInfo);
  }

  OutputFile out;
  if (!out.create(run.output_write_path())) return run.set_read_result(kReadResultCannotCreate);
  const uint32_t piece = std::max<uint32_t>(1, run.transfer_size / kUser);
  run.progress.set_range(0, end);
  // Relocation of a later session's descriptors to sector 16 of the image.
  const bool relocate = start != kFirstDescriptor && chosen != 1;
  bool relocating = false, relocation_done = false;
  uint32_t relocated = 0;
  // The drive reads the next pieces (never across a track start) while the
  // file takes this one; sectors of audio tracks are zeros.
  DiscPieces plan;
  plan.end = end;
  plan.max_piece = piece;
  plan.read = SectorRead::kUser;
  plan.length = [&toc, piece, end](uint32_t at) {
    const std::size_t track = track_of(toc, at);
    uint32_t count = std::min(piece, end - at);
    if (track + 1 < toc.size() && toc[track + 1].lba > at) count = std::min(count, toc[track + 1].lba - at);
    return count;
  };
  plan.readable = [&toc](uint32_t at) { return toc[track_of(toc, at)].is_data(); };
  const std::unique_ptr<PieceSource> pieces = read_disc(run.drive, std::move(plan), [&run] { return run.cancelled(); });
  Piece p;
  while (!run.cancelled() && pieces->next(&p)) {
    // The whole piece first: a relocated descriptor lands on a sector
    // written before it either way.
    out.write(p.data, std::size_t(p.count) * kUser);
    for (uint32_t i = 0; i < p.count && relocate && !relocation_done; ++i) {
      const uint8_t* s = p.data + std::size_t(i) * kUser;
      if (!relocating && p.at + i == start && is_volume_descriptor(s, kPrimaryDescriptor)) relocating = true;
      if (!relocating) continue;
      out.write_at(uint64_t(kFirstDescriptor + relocated) * kUser, s, kUser);
      ++relocated;
      if (is_volume_descriptor(s, kSetTerminator) || relocated == kMaxRelocated) relocation_done = true;
    }
    run.progress.set_position(p.at + p.count);
    if (out.failed()) break;
  }
  if (!out.close()) run.set_read_result(kReadResultCannotCreate);
}

uint32_t disc_size_from_capacity(CdcCommands& drive) {
  uint32_t last = 0;
  return drive.read_capacity(&last, nullptr) ? last + 1 : 0;
}

bool is_volume_descriptor(const uint8_t* sector, uint8_t type) {
  return sector[0] == type && std::memcmp(sector + 1, "CD001", 5) == 0;
}

}  // namespace corv::app
