#pragma once
// Drive names of the classifying opener: a path beginning with "?*\" names a
// CD/DVD drive rather than a file. What follows the prefix is the name the
// device layer gives the drive (a device path such as "/dev/sr0", or a
// virtual drive's identifier); the device layer registers the opener that
// turns it into a drive and its transfer size. The image library itself
// knows no drives.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tray/imagelib/rawcd/raw_cd_drive.h"

namespace corv {

inline constexpr std::string_view kDriveNamePrefix = "?*\\";

// Opens the drive named by `name` (the text after the prefix); null when
// there is none. *maximum_transfer gets the bytes one command may move.
using DriveNameOpener = std::function<std::unique_ptr<RawCdDrive>(std::string_view name, uint32_t* maximum_transfer)>;

// Replaces the process-wide opener (an empty one: drive names open nothing).
void SetDriveNameOpener(DriveNameOpener opener);
std::unique_ptr<RawCdDrive> OpenDriveName(std::string_view path, uint32_t* maximum_transfer);

// "?*\" followed by `name`.
std::string MakeDriveName(std::string_view name);

}  // namespace corv
