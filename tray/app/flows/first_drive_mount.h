#pragma once
// "Mount in a virtual drive" of the desktop entry: the command-line mount
// into the first drive the driver lists.
#include <string_view>

#include "tray/app/flows/mount_flow.h"

namespace corv::app {

// kDriveNotQueried (nothing done) when the driver lists no drive.
MountOutcome mount_into_first_drive(const MountFlowContext& context, std::string_view raw_path);

}  // namespace corv::app
