#pragma once
// One update of a run's progress display: the gauge (in 2048-byte sectors)
// and the dialog caption with the percentage.
#include <cstdint>
#include <string>

namespace corv::app {

inline constexpr uint64_t kProgressSectorSize = 2048;  // [bytes] a gauge step stands for

struct ProgressDisplay {
  uint64_t maximum = 0;   // [sectors]
  uint64_t position = 0;  // [sectors]
  int percent = 0;
  std::string caption;
};

}  // namespace corv::app
