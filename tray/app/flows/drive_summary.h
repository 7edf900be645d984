#pragma once
// The drives as the drive menu shows them: each listed drive that answers its
// query, in the driver's order, with its letter and mounted image.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tray/app/client/zvxdapi.h"

namespace corv::app {

struct DriveSummary {
  uint32_t drive_id = 0;
  char letter = 0;                   // 0 when the drive has none
  std::optional<std::string> image;  // absent when no medium is mounted
};

// One drive as the menu shows it; nothing when its query fails.
std::optional<DriveSummary> query_drive_summary(Zvxdapi& driver, uint32_t drive_id);

// Empty when the list cannot be had (also with no drive at all); a drive
// whose query fails is left out. A drive whose record does not fit the
// menu's 1024-byte record is asked again with a larger one.
std::vector<DriveSummary> list_drive_summaries(Zvxdapi& driver);

// The drive's submenu caption: "%c: %s  " with the letter, "?: %s  "
// without; the image path, or "No Media  " on an empty drive.
std::string drive_menu_caption(const DriveSummary& drive);

}  // namespace corv::app
