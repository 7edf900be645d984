/*
 * Starts the process-wide device layer on first use and hooks it into the image library, which
 * then opens drive names through open_layer_drive and finds the files behind a drive from its
 * mounted image.
 */
#include "tray/app/device/started_layer.h"

#include "tray/app/device/layer_raw_cd_drive.h"
#include "tray/app/workers/output_safety.h"
#include "tray/imagelib/rawcd/drive_names.h"

namespace corv::app {

DeviceLayer& started_device_layer(const std::string& runtime_directory) {
  DeviceLayer& layer = device_layer();
  // initialise acquires once; the release here balances it, so drives stay open only while a
  // caller holds the layer.
  if (!layer.ready()) {
    DeviceDiscovery discovery;
    discovery.runtime_directory = runtime_directory;
    layer.initialise(discovery);
    layer.release();
  }
  return layer;
}

std::vector<std::string> files_behind_drive(DeviceLayer& layer, const std::string& source) {
  layer.acquire();
  const std::optional<CDC_CDROM_INFO> drive = find_drive(layer.drive_list(), source);
  const std::optional<std::string> image = drive ? layer.mounted_image(drive->handle) : std::nullopt;
  layer.release();
  return image ? files_read_from(*image) : std::vector<std::string>{};
}

void install_drive_name_opener(const std::string& runtime_directory) {
  SetDriveNameOpener(
      [runtime_directory](std::string_view name, uint32_t* maximum_transfer) -> std::unique_ptr<RawCdDrive> {
        DeviceLayer& layer = started_device_layer(runtime_directory);
        return open_layer_drive(layer, std::string(name), maximum_transfer);
      });
  set_drive_name_files([runtime_directory](const std::string& drive_name) {
    DeviceLayer& layer = started_device_layer(runtime_directory);
    // The drive name begins with kDriveNamePrefix, which is cut off to leave the source that
    // find_drive reads.
    return files_behind_drive(layer, drive_name.substr(kDriveNamePrefix.size()));
  });
}

}  // namespace corv::app
