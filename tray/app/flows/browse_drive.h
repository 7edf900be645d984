#pragma once
// "Browse CD": the drive's contents are shown by opening a folder. A virtual
// drive has no mounted file system of its own here, so the folder opened is
// the one that holds the drive's image file.
//
// The drive is queried first (nothing happens when that fails); an empty
// drive gets "You hasn't mounted CD/DVD image yet!", a drive without letter
// "The drive hasn't been assigned drive letter, ..." (both caption "ERROR").
#include <cstdint>
#include <optional>
#include <string>

#include "tray/app/flows/drive_summary.h"

namespace corv::app {

enum class BrowseOutcome { kNotQueried, kNoMedia, kNoLetter, kOpenFolder };

struct BrowsePlan {
  BrowseOutcome outcome = BrowseOutcome::kNotQueried;
  std::string folder;  // kOpenFolder: the folder to open (ends in "/")
};

// `drive` is the drive's query result (nothing when the query failed).
BrowsePlan plan_browse(const std::optional<DriveSummary>& drive);

}  // namespace corv::app
