/*
 * Serves byte reads of an NRG image made from a raw drive, on demand. The constructor turns each
 * track entry into a range of image sectors covering its pregap and the track itself. read()
 * splits a request between raw sectors and the chunk tail. sector() keeps one run of up to piece_
 * sectors in scratch_, bounded by readable_run, so sequential reads reach the drive once per run
 * rather than once per sector.
 */
#include "tray/app/imaging/nrg_layout_stream.h"

#include <algorithm>
#include <cstring>

namespace corv::app {
namespace {
constexpr uint32_t kRaw = 2352;
constexpr uint64_t kLbaToFrames = 150;
}  // namespace

NrgLayoutStream::NrgLayoutStream(RawCdDrive& drive, const std::vector<ZELL_TRACK_STRUCTURE>& entries,
                                 uint64_t raw_sectors, uint32_t transfer, std::vector<uint8_t> tail)
    : drive_(drive),
      data_end_((raw_sectors + kLbaToFrames) * kRaw),
      piece_(std::max<uint32_t>(1, transfer / kRaw)),
      tail_(std::move(tail)) {
  for (const ZELL_TRACK_STRUCTURE& e : entries) {
    if (!e.is_track_point() || e.start_frames < 0) continue;
    const uint64_t start = uint64_t(e.start_frames);
    // The pregap is clamped so a range never starts below sector 0.
    ranges_.push_back({start - std::min<uint64_t>(start, e.pregap), start + e.length});
  }
}

bool NrgLayoutStream::readable_run(uint64_t u, uint64_t* run_end) const {
  if (u < kLbaToFrames) return false;  // before logical block 0: never asked for
  for (const Range& r : ranges_) {
    if (u >= r.first && u < r.end) {
      *run_end = std::min<uint64_t>(r.end, u + piece_);
      return true;
    }
  }
  return false;
}

const uint8_t* NrgLayoutStream::sector(uint64_t u) {
  // Served from the cached run without a drive read.
  if (u >= scratch_first_ && u < scratch_first_ + scratch_count_)
    return scratch_.data() + (u - scratch_first_) * kRaw;
  uint64_t end = 0;
  if (!readable_run(u, &end)) return nullptr;
  const uint32_t count = uint32_t(end - u);
  scratch_.resize(std::size_t(count) * kRaw);
  // readable_run guarantees u >= 150, so the logical block cannot wrap.
  if (!drive_.ReadRaw(uint32_t(u - kLbaToFrames), count, scratch_.data(), scratch_.size()))
    std::fill(scratch_.begin(), scratch_.end(), 0);  // a failed read gives zeros
  scratch_first_ = u;
  scratch_count_ = count;
  return scratch_.data();
}

uint32_t NrgLayoutStream::read(uint8_t* out, uint64_t offset, uint32_t count) {
  uint32_t done = 0;
  while (done < count && offset < size()) {
    if (offset >= data_end_) {
      // The loop condition keeps offset below size(), so the copy stays inside tail_.
      const std::size_t n = std::min<uint64_t>(count - done, tail_.size() - (offset - data_end_));
      std::memcpy(out + done, tail_.data() + (offset - data_end_), n);
      done += uint32_t(n);
      offset += n;
      continue;
    }
    const uint64_t u = offset / kRaw;
    const std::size_t within = std::size_t(offset % kRaw);
    // Each piece stops at the end of its sector, at the end of the request, or at data_end_,
    // whichever comes first.
    const std::size_t n = std::min<uint64_t>({uint64_t(kRaw - within), uint64_t(count - done), data_end_ - offset});
    const uint8_t* s = sector(u);
    if (s != nullptr) {
      std::memcpy(out + done, s + within, n);
    } else {
      std::memset(out + done, 0, n);
    }
    done += uint32_t(n);
    offset += n;
  }
  return done;
}

}  // namespace corv::app
