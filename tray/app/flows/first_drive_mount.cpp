/*
 * Mounts a command-line path into the first drive the driver lists; a failed or empty list returns
 * before any unmount.
 */
#include "tray/app/flows/first_drive_mount.h"

#include <vector>

namespace corv::app {

MountOutcome mount_into_first_drive(const MountFlowContext& context, std::string_view raw_path) {
  std::vector<uint32_t> ids;
  if (!context.driver.list_drives(&ids) || ids.empty()) return MountOutcome::kDriveNotQueried;
  return mount_from_command_line(context, ids.front(), raw_path);
}

}  // namespace corv::app
