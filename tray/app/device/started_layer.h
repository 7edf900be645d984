#pragma once
// The process-wide device layer as the program uses it: initialised once
// (which acquires), then released once, as the tray program does at start,
// so that drive handles exist only while a user acquires them.
#include <string>
#include <vector>

#include "tray/app/device/device_layer.h"

namespace corv::app {

// The first call initialises with `runtime_directory` (the daemon's runtime
// folder, for its virtual drives); later calls return the same layer.
DeviceLayer& started_device_layer(const std::string& runtime_directory);

// The image mounted in the drive `source` names (its device path or virtual
// drive identifier) and the files that image names; empty for a physical or
// empty drive.
std::vector<std::string> files_behind_drive(DeviceLayer& layer, const std::string& source);

// Lets the classifying opener open drive names ("?*\SOURCE") through the
// started layer (started on first use with `runtime_directory`, the daemon's
// runtime folder), and the compress run's output check see the files behind
// them.
void install_drive_name_opener(const std::string& runtime_directory);

}  // namespace corv::app
