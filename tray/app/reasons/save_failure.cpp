/*
 * Maps the three save statuses to one explanatory line, and any other status to nothing.
 */
#include "tray/app/reasons/save_failure.h"

namespace corv::app {

std::optional<std::string> save_failure_reason(uint32_t status) {
  const char* why = nullptr;
  switch (status) {
    case kStatusSaveDiskFull: why = "its state folder is full"; break;
    case kStatusSaveReadOnly: why = "its state folder is read-only"; break;
    case kStatusSaveFailed: why = "its state folder could not be written"; break;
    default: return std::nullopt;
  }
  // The line says the change lasts only until the daemon restarts.
  return std::string("The change is in effect, but the daemon could not save it: ") + why +
         ". It will be lost when the daemon restarts; the daemon's log says more.";
}

}  // namespace corv::app
