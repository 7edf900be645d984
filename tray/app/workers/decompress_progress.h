#pragma once
// The decompress run's progress throttle, shared by its two phases
// (0 verifying, 1 decompressing): the display changes only when the whole
// percentage (processed / 2048) x 100 / (total / 2048) differs from the last
// one shown, which starts at 0; the percentage is 0 below one sector.
#include <cstdint>
#include <optional>

#include "tray/app/workers/progress_display.h"

namespace corv::app {

inline constexpr int32_t kDecompressPhaseVerify = 0;
inline constexpr int32_t kDecompressPhaseCopy = 1;

class DecompressProgress {
 public:
  std::optional<ProgressDisplay> update(uint64_t total, uint64_t processed, int32_t phase);

 private:
  uint64_t last_total_ = 0;
  uint64_t last_processed_ = 0;
  int last_percent_ = 0;
};

}  // namespace corv::app
