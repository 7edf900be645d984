/*
 * Serves sector ranges from cached runs and fills the gaps through the callback. Get copies the
 * overlap of each run with the ranges still wanted, splitting what is left, then fills each
 * remaining range with one callback and inserts it as a new run. Insert keeps runs newest first
 * and evicts from the oldest end.
 */
#include "tray/imagelib/rawcd/zell_raw_cd_cache.h"

#include <algorithm>
#include <cstring>

namespace corv {

uint32_t ZellRAWCDCache::Get(uint32_t first, uint32_t count, uint8_t* buffer) {
  if (count == 0) return 0;
  struct Want {
    uint64_t first, last;  // inclusive
  };
  // Inclusive bounds held in 64 bits, so first + count - 1 cannot wrap near the top of the sector
  // range.
  std::vector<Want> wanted{{first, uint64_t(first) + count - 1}};
  for (const Run& run : runs_) {
    const uint64_t run_last = uint64_t(run.first) + run.count - 1;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const Want w = wanted[i];
      // Wanting 10..19 with a run of 13..15 copies 13..15 and leaves 10..12 and 16..19 wanted.
      if (w.last < run.first || w.first > run_last) continue;
      const uint64_t lo = std::max<uint64_t>(w.first, run.first);
      const uint64_t hi = std::min<uint64_t>(w.last, run_last);
      std::memcpy(buffer + (lo - first) * kSectorSize, run.data.data() + (lo - run.first) * kSectorSize,
                  (hi - lo + 1) * kSectorSize);
      wanted.erase(wanted.begin() + std::ptrdiff_t(i));
      if (w.first < lo) wanted.push_back({w.first, lo - 1});
      if (hi < w.last) wanted.push_back({hi + 1, w.last});
      break;  // the first wanted run that overlaps
    }
    if (wanted.empty()) break;
  }
  for (const Want& w : wanted) {
    const uint32_t n = uint32_t(w.last - w.first + 1);
    uint8_t* out = buffer + (w.first - first) * kSectorSize;
    // A failing fill returns 0 at once; ranges filled before it stay in the buffer and in the
    // cache.
    if (!fill_ || !fill_(uint32_t(w.first), n, out)) return 0;
    Insert(uint32_t(w.first), std::vector<uint8_t>(out, out + std::size_t(n) * kSectorSize));
  }
  return count;
}

void ZellRAWCDCache::Insert(uint32_t first, std::vector<uint8_t> data) {
  const std::size_t size = data.size();
  // A run of kCapacity bytes or more, or of less than one sector, is not stored; the caller
  // already has its data.
  if (size >= kCapacity || size < kSectorSize) return;
  while (!runs_.empty() && bytes_ + size > kCapacity) {
    bytes_ -= runs_.back().data.size();
    runs_.pop_back();
  }
  // Keeps the run count below kMaxRuns: at most 1023 runs remain after an insert.
  if (runs_.size() + 1 >= kMaxRuns) {
    bytes_ -= runs_.back().data.size();
    runs_.pop_back();
  }
  bytes_ += size;
  runs_.push_front(Run{first, uint32_t(size / kSectorSize), std::move(data)});
}

void ZellRAWCDCache::Clear() {
  runs_.clear();
  bytes_ = 0;
}

std::vector<uint32_t> ZellRAWCDCache::RunStarts() const {
  std::vector<uint32_t> starts;
  for (const Run& r : runs_) starts.push_back(r.first);
  return starts;
}

}  // namespace corv
