/*
 * Throttles the decompress run's progress on the whole percentage alone. The phase does not force
 * an update; it only chooses the verify or the decompress caption.
 */
#include "tray/app/workers/decompress_progress.h"

#include "tray/app/workers/worker_texts.h"

namespace corv::app {

std::optional<ProgressDisplay> DecompressProgress::update(uint64_t total, uint64_t processed, int32_t phase) {
  const uint64_t total_sectors = total / kProgressSectorSize;
  const uint64_t done_sectors = processed / kProgressSectorSize;
  // Example: a total of 4096000 bytes is 2000 sectors, and 1024000 processed bytes is 500 sectors,
  // giving 25.
  const int percent = total_sectors == 0 ? 0 : int(done_sectors * 100 / total_sectors);
  // Since last_percent_ starts at 0, a first call at 0% shows nothing. A phase change is not shown
  // until the percentage differs from the last one shown.
  if (percent == last_percent_) return std::nullopt;
  last_percent_ = percent;
  last_total_ = total;
  last_processed_ = processed;
  ProgressDisplay display;
  display.maximum = total_sectors;
  display.position = done_sectors;
  display.percent = percent;
  display.caption = worker_texts::with_percent(
      phase == kDecompressPhaseCopy ? worker_texts::kDecompressProgressFormat : worker_texts::kVerifyProgressFormat,
      percent);
  return display;
}

}  // namespace corv::app
