// Drive names ("?*\SOURCE") open through the device layer in every command
// that opens images, so that compress, info and verify take a drive as a
// source like any image file.
#include "tray/app/device/started_layer.h"

namespace corv::cli {
namespace {

const bool kDriveNamesInstalled = [] {
  app::install_drive_name_opener();
  return true;
}();

}  // namespace
}  // namespace corv::cli
