// Drive letters through the platform's mount manager. The driver stores no
// letters itself: the mount manager keeps them.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "driver/core/bus/drive_record.h"
#include "driver/core/bus/driver_globals.h"
#include "driver/core/persist/drive_records.h"
#include "driver/core/persist/drive_stack.h"
#include "driver/platform/cdrom/cdrom_class.h"
#include "driver/platform/io/device_control.h"
#include "driver/platform/kernel.h"
#include "driver/platform/mount/mount_manager.h"
#include "shared/hive/file_hive.h"
#include "shared/text/utf16.h"

namespace ondrel {
namespace {

using corv::platform::DeviceRef;
using corv::platform::MountManager;
using corv::platform::MountPoint;

constexpr uint32_t kLetterQueryAnswerSize = 2048;   // [bytes] answer buffer of the letter lookup
constexpr uint32_t kLetterChangeAnswerSize = 512;   // [bytes] answer buffers of the letter change
constexpr std::size_t kLetterLinkBytes = 28;        // "\DosDevices\X:" in UTF-16

char to_upper(char letter) { return (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter; }

// The letter of a mount point's link when it is a letter link "\DosDevices\X:".
char letter_of_link(const std::string& link) {
  std::optional<std::u16string> wide = corv::platform::utf8_to_utf16(link);
  if (!wide || wide->size() * sizeof(char16_t) != kLetterLinkBytes) return 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (corv::platform::ObjectNamespace::canonical(link) ==
        corv::platform::ObjectNamespace::canonical(MountManager::letter_link(letter))) {
      return letter;
    }
  }
  return 0;
}

corv::NTSTATUS send_to_mount_manager(corv::platform::Device& manager, uint32_t code, const std::vector<uint8_t>& input,
                                     uint32_t answer_size, std::vector<MountPoint>* points = nullptr) {
  auto request = corv::platform::build_device_control_request(code, input, answer_size);
  corv::NTSTATUS status = corv::platform::send_request(manager, *request);
  if (points != nullptr && corv::nt_success(status)) {
    if (!corv::platform::parse_mount_points(corv::platform::copied_output(*request), points)) points->clear();
  }
  return status;
}

// The first letter link among the mount points of "\Device\CdRom<n>".
char query_letter(corv::platform::Device& manager, uint32_t cdrom_number, uint32_t answer_size) {
  MountPoint criteria;
  criteria.device_name = corv::platform::CdromClass::device_name(cdrom_number);
  std::vector<MountPoint> points;
  send_to_mount_manager(manager, corv::platform::IOCTL_MOUNTMGR_QUERY_POINTS,
                        corv::platform::build_mount_point_input(criteria), answer_size, &points);
  for (const MountPoint& point : points) {
    if (char letter = letter_of_link(point.symbolic_link)) return letter;
  }
  return 0;
}

DeviceRef mount_manager_device(DriveRecord& drive, corv::NTSTATUS* status) {
  DeviceRef manager;
  *status = drive.driver->kernel->names().lookup_device(corv::platform::kMountPointManagerName, &manager);
  return manager;
}

}  // namespace

char get_drive_letter(DriveRecord& drive) {
  uint32_t cdrom_number = 0;
  if (!find_cdrom_number(drive, &cdrom_number)) return 0;
  corv::NTSTATUS status;
  if (DeviceRef manager = mount_manager_device(drive, &status)) {
    if (char letter = query_letter(*manager, cdrom_number, kLetterQueryAnswerSize)) return letter;
  }
  // No mount point names a letter: look for a letter link that leads to the
  // drive's stack anyway.
  corv::platform::ObjectNamespace& names = drive.driver->kernel->names();
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    DeviceRef device;
    const std::string link = std::string("\\??\\") + letter + ":";
    if (corv::nt_success(names.lookup_device(link, &device)) && device_is_on_drive_stack(drive, device.get())) {
      return letter;
    }
  }
  return 0;
}

corv::NTSTATUS change_drive_letter(DriveRecord& drive, char letter) {
  letter = to_upper(letter);
  char current = get_drive_letter(drive);
  if (current == letter) return corv::STATUS_SUCCESS;
  uint32_t cdrom_number = 0;
  if (!find_cdrom_number(drive, &cdrom_number)) return corv::STATUS_INVALID_PARAMETER;

  corv::NTSTATUS status;
  DeviceRef manager = mount_manager_device(drive, &status);
  if (!manager) return status;
  status = corv::STATUS_SUCCESS;
  // The failure of this second look is ignored: it only finds a letter to delete.
  if (current == 0) current = query_letter(*manager, cdrom_number, kLetterChangeAnswerSize);
  // The mount manager answers STATUS_UNEXPECTED_IO_ERROR when it changed the
  // link but could not keep the change in its saved letters: the change goes
  // on, and the request reports the failed save at the end.
  NTSTATUS unsaved = corv::STATUS_SUCCESS;
  auto note_unsaved = [&](char changed) {
    if (status != corv::STATUS_UNEXPECTED_IO_ERROR) return;
    const corv::platform::WriteFailure& failure = corv::platform::last_write_failure();
    const std::string where = failure.path.empty() ? "the state folder" : failure.path;
    const std::string reason = failure.error != 0 ? std::strerror(failure.error) : "the registry refused it";
    std::fprintf(stderr,
                 "ondrel: could not save the letter %c: of drive slot %u to %s: %s; the change stays in effect "
                 "until the daemon stops\n",
                 changed, unsigned(drive.slot()), where.c_str(), reason.c_str());
    if (corv::nt_success(unsaved)) unsaved = save_failure_status(status, failure.error);
    status = corv::STATUS_SUCCESS;
  };
  if (current != 0) {
    MountPoint criteria;
    criteria.symbolic_link = MountManager::letter_link(current);
    status = send_to_mount_manager(*manager, corv::platform::IOCTL_MOUNTMGR_DELETE_POINTS,
                                   corv::platform::build_mount_point_input(criteria), kLetterChangeAnswerSize);
    note_unsaved(current);
  }
  if (corv::nt_success(status) && letter != 0) {
    status = send_to_mount_manager(
        *manager, corv::platform::IOCTL_MOUNTMGR_CREATE_POINT,
        corv::platform::build_create_point_input(MountManager::letter_link(letter),
                                                 corv::platform::CdromClass::device_name(cdrom_number)),
        0);
    note_unsaved(letter);
  }
  return corv::nt_success(status) ? unsaved : status;
}

}  // namespace ondrel
