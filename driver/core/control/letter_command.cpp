// IOCTL_VDRIVE_SET_LETTER: the checks; the change itself is the mount
// manager's (persist/drive_records.h).
#include <cstdint>

#include "driver/core/control/request_buffers.h"
#include "driver/core/control/vdrive_commands.h"
#include "driver/core/persist/drive_records.h"
#include "shared/records/control_records.h"

namespace ondrel {

using corv::NTSTATUS;

NTSTATUS vdrive_set_letter(BusContext& bus, corv::platform::Request& request) {
  const auto input = request_input(request);
  if (input.size() < corv::letter_request::kMinSize) return finish_request(request, corv::STATUS_INVALID_PARAMETER);
  uint8_t letter = input[corv::letter_request::kLetter.offset];
  DriveRef drive = drive_named_by_input(bus, request, corv::letter_request::kDriveId.offset);
  if (!drive) return finish_request(request, corv::STATUS_INVALID_PARAMETER);
  uint32_t cdrom_number = 0;
  // A drive with no numbered CD-ROM device on its stack is refused; the number found is not used
  // further here.
  if (!find_cdrom_number(*drive, &cdrom_number)) return finish_request(request, corv::STATUS_INVALID_PARAMETER);
  // Lower case is folded to upper, for example 'd' becomes 'd' - 'a' + 'A', which is 'D'.
  if (letter >= 'a' && letter <= 'z') letter = uint8_t(letter - 'a' + 'A');
  // Zero passes through unchanged to change_drive_letter; any other value must now lie in 'A' to
  // 'Z'. The change's own status is what the request completes with.
  if (letter != 0 && (letter < 'A' || letter > 'Z')) return finish_request(request, corv::STATUS_INVALID_PARAMETER);
  return finish_request(request, change_drive_letter(*drive, char(letter)));
}

}  // namespace ondrel
