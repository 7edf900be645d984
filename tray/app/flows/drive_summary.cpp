#include "tray/app/flows/drive_summary.h"

#include "tray/app/texts.h"

namespace corv::app {

std::vector<DriveSummary> list_drive_summaries(Zvxdapi& driver) {
  std::vector<DriveSummary> drives;
  std::vector<uint32_t> ids;
  if (!driver.list_drives(&ids)) return drives;
  for (uint32_t id : ids) {
    DriveRecord record;
    if (!driver.query_drive(id, &record)) continue;
    drives.push_back({id, record.letter(), record.info().path});
  }
  return drives;
}

std::string drive_menu_caption(const DriveSummary& drive) {
  std::string caption;
  caption += drive.letter != 0 ? drive.letter : '?';
  caption += ": ";
  caption += drive.image ? *drive.image : std::string(texts::kNoMedia);
  caption += "  ";
  return caption;
}

}  // namespace corv::app
