/*
 * Explains a failed mount by checking, in order, an unsaved change, a lost connection, a missing
 * drive, problems with the image files, and finally the daemon's status.
 */
#include "tray/app/reasons/mount_failure_reason.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "shared/records/ntstatus.h"
#include "tray/app/reasons/file_reasons.h"
#include "tray/app/reasons/image_reasons.h"
#include "tray/app/reasons/save_failure.h"
#include "tray/imagelib/opener/create_image_file.h"

namespace corv::app {

bool drive_is_missing(Zvxdapi& driver, uint32_t drive_id) {
  DriveRecord record;
  // Only a failed query answered with STATUS_INVALID_PARAMETER counts as missing; any other
  // failure does not.
  return !driver.query_drive(drive_id, &record) && driver.last_status() == STATUS_INVALID_PARAMETER;
}

std::string no_such_drive_reason(Zvxdapi& driver, uint32_t drive_id) {
  std::vector<uint32_t> ids;
  driver.list_drives(&ids);
  std::string text = "There is no drive " + std::to_string(drive_id) + "; ";
  if (ids.empty()) return text + "there are no drives.";
  text += ids.size() == 1 ? "the drive is " : "the drives are ";
  for (std::size_t i = 0; i < ids.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(ids[i]);
  return text + ".";
}

std::string mount_failure_reason(Zvxdapi& driver, uint32_t drive_id, const std::string& path) {
  // Read before anything else, since the later checks send requests of their own.
  const uint32_t status = driver.last_status();
  if (std::optional<std::string> unsaved = save_failure_reason(status)) return *unsaved;
  if (!driver.is_open()) return "The connection to the daemon was lost.";
  if (drive_is_missing(driver, drive_id)) return no_such_drive_reason(driver, drive_id);
  const std::string problem = image_problem(path);
  // A specific file problem, or a file that does not open as its own class, is the answer.
  if (problem != not_a_disc_image_reason(path) || !OpensAsItsClass(path.c_str())) return problem;
  // Every file reads here: the daemon, which opens the image itself, refused.
  char code[16];
  // Eight hex digits, so status 5 shows as 0x00000005; kNoAnswer leaves the code out.
  std::snprintf(code, sizeof code, "0x%08X", status);
  return "The daemon could not open " + quoted_path(path) +
         (status == Zvxdapi::kNoAnswer ? std::string(".") : " (status " + std::string(code) + ").");
}

}  // namespace corv::app
