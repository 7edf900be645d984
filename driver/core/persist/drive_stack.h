#pragma once
// Whether a device belongs to a drive's stack: the drive device itself or a
// device attached above it (the CD-ROM class device).
#include "driver/platform/io/device.h"

namespace ondrel {

struct DriveRecord;

bool device_is_on_drive_stack(const DriveRecord& drive, const corv::platform::Device* device);

}  // namespace ondrel
