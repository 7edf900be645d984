#pragma once
// The verification progress callback of the mount flow: byte counts become
// 2048-byte sectors, and the window moves on only when the percentage
// (processed x 100 / total, 0 for a total of 0) differs from the last one
// shown, which starts at 0. It always answers continue.
#include <cstdint>

#include "tray/app/flows/mount_ui.h"

namespace corv::app {

inline constexpr uint64_t kVerifySectorSize = 2048;  // [bytes]

class VerifyProgress {
 public:
  explicit VerifyProgress(MountUi& ui) : ui_(ui) {}

  // (total bytes, processed bytes) -> continue (always true).
  bool operator()(uint64_t total_bytes, uint64_t processed_bytes);

 private:
  MountUi& ui_;
  uint64_t last_percent_ = 0;
};

}  // namespace corv::app
