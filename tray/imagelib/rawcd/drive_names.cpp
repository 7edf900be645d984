/*
 * Maps prefixed drive names to drive objects through one process-wide opener callback, which
 * SetDriveNameOpener replaces. OpenDriveName strips the prefix before calling that opener, and
 * returns nullptr for any other path or when no opener is set.
 */
#include "tray/imagelib/rawcd/drive_names.h"

namespace corv {
namespace {
DriveNameOpener& opener() {
  // A function-local static, constructed on first use, holds the single opener.
  static DriveNameOpener instance;
  return instance;
}
}  // namespace

void SetDriveNameOpener(DriveNameOpener o) { opener() = std::move(o); }

std::unique_ptr<RawCdDrive> OpenDriveName(std::string_view path, uint32_t* maximum_transfer) {
  if (path.substr(0, kDriveNamePrefix.size()) != kDriveNamePrefix || !opener()) return nullptr;
  return opener()(path.substr(kDriveNamePrefix.size()), maximum_transfer);
}

std::string MakeDriveName(std::string_view name) { return std::string(kDriveNamePrefix) + std::string(name); }

}  // namespace corv
