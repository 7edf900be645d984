// Finding the CD-ROM device the class driver put on a drive's stack.
#include <algorithm>

#include "driver/core/bus/drive_record.h"
#include "driver/core/bus/driver_globals.h"
#include "driver/core/persist/drive_records.h"
#include "driver/core/persist/drive_stack.h"
#include "driver/platform/cdrom/cdrom_class.h"
#include "driver/platform/kernel.h"

namespace ondrel {
namespace {

// Numbers tried at least, however few CD-ROM devices the system counts.
constexpr uint32_t kMinimumNumbersTried = 2000;

}  // namespace

// Walks from the drive's own device up through each device attached above it. Returns false when
// either pointer is null.
bool device_is_on_drive_stack(const DriveRecord& drive, const corv::platform::Device* device) {
  if (device == nullptr || drive.self == nullptr) return false;
  if (device == drive.self) return true;
  for (corv::platform::DeviceRef above = drive.self->attached_above(); above; above = above->attached_above()) {
    if (above.get() == device) return true;
  }
  return false;
}

bool find_cdrom_number(DriveRecord& drive, uint32_t* number) {
  corv::platform::Kernel& kernel = *drive.driver->kernel;
  const uint32_t cdrom_count = kernel.configuration().cdrom_count.load();
  // No search is made on the old platform or when the system counts no CD-ROM devices.
  if (drive.driver->old_platform || cdrom_count == 0) return false;
  // Device numbers can have gaps, so the search may go past cdrom_count. For example, with a count
  // of 3 it tries 0 to 2000 and stops once the third existing device has been seen.
  const uint32_t last = std::max(kMinimumNumbersTried, cdrom_count);
  uint32_t seen = 0;
  for (uint32_t n = 0; n <= last && seen < cdrom_count; ++n) {
    corv::platform::DeviceRef device;
    // A number with no device behind it is skipped and not counted as seen.
    if (!corv::nt_success(kernel.names().lookup_device(corv::platform::CdromClass::device_name(n), &device))) {
      continue;
    }
    ++seen;
    if (device_is_on_drive_stack(drive, device.get())) {
      *number = n;
      return true;
    }
  }
  return false;
}

}  // namespace ondrel
