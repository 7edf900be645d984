/*
 * Chooses the start-up error text: versions below kFirstVersionAskingForRights get the
 * driver-missing text, and later versions get the rights text.
 */
#include "tray/app/flows/driver_open_failure.h"

#include "tray/app/texts.h"

namespace corv::app {

std::string_view driver_open_failure_text(uint32_t major_version) {
  return major_version < kFirstVersionAskingForRights ? texts::kDriverNotDetected : texts::kDriverCannotOpen;
}

}  // namespace corv::app
