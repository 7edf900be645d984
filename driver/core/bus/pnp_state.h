#pragma once
// Plug and Play state of the bus device and of each drive device, with the
// platform's power state numbers the extensions start from.
#include <cstdint>

namespace ondrel {

enum class PnpState : uint8_t {
  kNotStarted = 0,
  kStarted = 1,
  kStopPending = 2,
  kStopped = 3,
  kRemovePending = 4,
  kDeleted = 5,
  kSurpriseRemovePending = 6,
};

}  // namespace ondrel
