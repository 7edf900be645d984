/*
 * Counts verification progress in 2048-byte sectors and passes it to the window only when the
 * whole percentage changes; it never asks the verification to stop.
 */
#include "tray/app/flows/verify_progress.h"

namespace corv::app {

bool VerifyProgress::operator()(uint64_t total_bytes, uint64_t processed_bytes) {
  const uint64_t total = total_bytes / kVerifySectorSize;
  const uint64_t processed = processed_bytes / kVerifySectorSize;
  const uint64_t percent = total == 0 ? 0 : processed * 100 / total;
  if (percent == last_percent_) return true;
  last_percent_ = percent;
  ui_.verify_progress(total, processed);
  return true;
}

}  // namespace corv::app
