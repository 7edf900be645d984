#include "tray/app/flows/drive_summary.h"

#include "shared/records/ntstatus.h"
#include "tray/app/texts.h"

namespace corv::app {

namespace {

// A record too long for the first buffer (an image path of about a thousand
// bytes or more): asked again with the size the daemon reports in the
// answer's Information, or else with room for the longest path a file
// system takes.
constexpr uint32_t kRoomForAnyPath = 16 + 4096 + 1;  // [bytes] header, PATH_MAX, NUL

bool query_with_room(Zvxdapi& driver, uint32_t id, DriveRecord* record) {
  if (driver.last_status() != STATUS_BUFFER_TOO_SMALL) return false;
  const uint32_t reported = driver.last_information();
  const uint32_t capacity = reported > record->announced_capacity() ? reported : kRoomForAnyPath;
  DriveRecord larger(capacity);
  if (!driver.query_drive(id, &larger)) return false;
  *record = std::move(larger);
  return true;
}

}  // namespace

std::optional<DriveSummary> query_drive_summary(Zvxdapi& driver, uint32_t drive_id) {
  DriveRecord record;
  if (!driver.query_drive(drive_id, &record) && !query_with_room(driver, drive_id, &record)) return std::nullopt;
  return DriveSummary{drive_id, record.letter(), record.info().path};
}

std::vector<DriveSummary> list_drive_summaries(Zvxdapi& driver) {
  std::vector<DriveSummary> drives;
  std::vector<uint32_t> ids;
  if (!driver.list_drives(&ids)) return drives;
  for (uint32_t id : ids) {
    if (std::optional<DriveSummary> drive = query_drive_summary(driver, id)) drives.push_back(std::move(*drive));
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
