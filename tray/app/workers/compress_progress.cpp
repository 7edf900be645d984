/*
 * Throttles the compress run's progress. update compares the total, the writer's phase and the
 * whole percentage with the last ones it saw. It returns a display only when one of them changed,
 * and the phase picks the digest or the compress caption.
 */
#include "tray/app/workers/compress_progress.h"

#include "tray/app/workers/worker_texts.h"

namespace corv::app {
namespace {

int percent_of(uint64_t done_sectors, uint64_t total_sectors) {
  // Percent of whole sectors, e.g. 5 of 10 sectors gives 50; zero total sectors gives 0 instead of
  // dividing by zero.
  return total_sectors == 0 ? 0 : int(done_sectors * 100 / total_sectors);
}

}  // namespace

std::optional<ProgressDisplay> CompressProgress::update(uint64_t total, uint64_t processed, int32_t phase) {
  // Read before last_total_ is overwritten. Because last_phase_ starts at -1, the first call with
  // phase 0 or 1 yields a display.
  const bool same_total = total == last_total_;
  last_total_ = total;
  last_processed_ = processed;
  const uint64_t total_sectors = total / kProgressSectorSize;
  const uint64_t done_sectors = processed / kProgressSectorSize;
  if (same_total && phase == last_phase_ && percent_of(done_sectors, total_sectors) == last_percent_) {
    return std::nullopt;
  }
  ProgressDisplay display;
  display.maximum = total_sectors;
  display.position = done_sectors;
  display.percent = percent_of(done_sectors, total_sectors);
  last_percent_ = display.percent;
  last_phase_ = phase;
  display.caption = worker_texts::with_percent(
      phase == 1 ? worker_texts::kDigestProgressFormat : worker_texts::kCompressProgressFormat, display.percent);
  return display;
}

}  // namespace corv::app
