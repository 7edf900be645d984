// NRG writer: the whole disc as an NRG image, sector n of the image at byte
// n x bytes per sector, followed by its chunk tail.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "tray/app/device/layer_raw_cd_drive.h"
#include "tray/app/imaging/image_run.h"
#include "tray/app/imaging/nrg_chunk_tail.h"
#include "tray/app/imaging/output_file.h"
#include "tray/app/imaging/read_results.h"
#include "tray/imagelib/rawcd/zell_raw_cd_image_file.h"

namespace corv::app {
namespace {
constexpr uint32_t kLbaToFrames = 150;
}  // namespace

// Walks the track entries in order, writing gaps as zeros and tracks from the drive, with progress
// counted in absolute frames; a cancel or a failed write skips all remaining entries.
void write_nrg_image(ImageRun& run) {
  LayerRawCdDrive drive(run.drive.layer(), run.drive.handle());
  ZellRawCDImageFile disc;
  if (!disc.OpenDevice(&drive, run.transfer_size) || disc.Layout() == nullptr || disc.DriveStream() == nullptr)
    return run.set_read_result(kReadResultNoTrackInfo);
  OutputFile out;
  if (!out.create(run.output_write_path())) return run.set_read_result(kReadResultCannotCreate);

  const bool cd = run.drive.cd_read_test();
  // A drive that passes the CD read test is read raw at 2352 bytes per sector, others at 2048; the
  // same size goes to the chunk tail so its DAOX offsets match.
  const uint32_t bps = cd ? 2352 : 2048;
  const uint32_t piece = std::max<uint32_t>(1, run.transfer_size / bps);
  std::vector<uint8_t> buffer(std::size_t(piece) * bps);
  const uint64_t raw_sectors = disc.DriveStream()->Size() / 2352;
  run.progress.set_range(0, raw_sectors);
  uint64_t p = 0;  // absolute frames written
  for (const ZELL_TRACK_STRUCTURE& e : disc.Entries()) {
    if (!e.is_track_point() || run.cancelled() || out.failed()) continue;
    const uint64_t s = e.address_frames();
    // Entries must start at or after what has already been written; a track starting earlier ends
    // the run as a sector failure.
    if (s < p) {
      run.set_read_result(kReadResultSectorFailed);
      out.close();
      return;
    }
    while (p < s && !run.cancelled()) {
      const uint64_t n = std::min<uint64_t>(piece, s - p);
      out.write_zeros(std::size_t(n) * bps);
      p += n;
      run.progress.set_position(p);
    }
    const uint64_t end = s + e.length;
    while (p < end && !run.cancelled() && !out.failed()) {
      const uint32_t n = uint32_t(std::min<uint64_t>(piece, end - p));
      const std::size_t bytes = std::size_t(n) * bps;
      const uint32_t lba = uint32_t(p - kLbaToFrames);
      // Frames before logical block 0 are never read, and the short-circuit skips the wrapped
      // block number.
      const bool read = p >= kLbaToFrames && (cd ? run.drive.read_raw_sectors(lba, n, buffer.data(), bytes)
                                                  : run.drive.read_sectors(lba, n, buffer.data(), bytes));
      // A failed read still writes a zeroed piece, so every later sector keeps its offset.
      if (!read) std::memset(buffer.data(), 0, bytes);
      out.write(buffer.data(), bytes);
      p += n;
      run.progress.set_position(p);
    }
  }
  if (!run.cancelled()) {
    run.progress.set_position(raw_sectors);
    // size() flushes first, so the tail's offset is the full data length.
    const std::vector<uint8_t> tail = build_nrg_chunk_tail(disc.Entries(), bps, out.size());
    out.write(tail.data(), tail.size());
  }
  // close() also reports any earlier failed write.
  if (!out.close()) run.set_read_result(kReadResultCannotCreate);
}

}  // namespace corv::app
