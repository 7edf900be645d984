#pragma once
// The compress run's progress throttle. The display is updated only when the
// whole percentage, the writer's phase or the total changes, so the number of
// updates does not grow with the size of the source.
//
// percent = (processed / 2048) x 100 / (total / 2048), 64-bit integers; 0 when
// the total is below one sector (the source may be smaller than 2048 bytes).
#include <cstdint>
#include <optional>

#include "tray/app/workers/progress_display.h"

namespace corv::app {

class CompressProgress {
 public:
  // The display to show for (total, processed) in `phase` (0 compressing, 1
  // digest), or nothing when it would not change.
  std::optional<ProgressDisplay> update(uint64_t total, uint64_t processed, int32_t phase);

 private:
  uint64_t last_total_ = 100;
  uint64_t last_processed_ = 0;
  int last_percent_ = 0;
  int32_t last_phase_ = -1;
};

}  // namespace corv::app
