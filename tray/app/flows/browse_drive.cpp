#include "tray/app/flows/browse_drive.h"

namespace corv::app {

BrowsePlan plan_browse(const std::optional<DriveSummary>& drive) {
  if (!drive) return {BrowseOutcome::kNotQueried, {}};
  if (!drive->image) return {BrowseOutcome::kNoMedia, {}};
  if (drive->letter == 0) return {BrowseOutcome::kNoLetter, {}};
  const std::string& image = *drive->image;
  const std::size_t slash = image.rfind('/');
  // A relative name without folder cannot come from the daemon (it keeps
  // absolute paths); it is browsed in the current folder.
  return {BrowseOutcome::kOpenFolder, slash == std::string::npos ? std::string("./") : image.substr(0, slash + 1)};
}

}  // namespace corv::app
