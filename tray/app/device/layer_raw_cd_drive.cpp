/*
 * Opens a named drive of the device layer for the image library; the layer is acquired first and
 * stays acquired until the returned AcquiredDrive's destructor releases it.
 */
#include "tray/app/device/layer_raw_cd_drive.h"

#include <string>


namespace corv::app {
namespace {

// A drive opened by name: holds the layer acquired while it lives.
class AcquiredDrive : public LayerRawCdDrive {
 public:
  AcquiredDrive(DeviceLayer& layer, const CDC_HANDLE1* handle) : LayerRawCdDrive(layer, handle), layer_(layer) {}
  ~AcquiredDrive() override { layer_.release(); }

 private:
  DeviceLayer& layer_;
};

}  // namespace

std::unique_ptr<RawCdDrive> open_layer_drive(DeviceLayer& layer, const std::string& source,
                                             uint32_t* maximum_transfer) {
  layer.acquire();
  const std::optional<CDC_CDROM_INFO> drive = find_drive(layer.drive_list(), source);
  // A missing or inaccessible drive undoes the acquire here, as no AcquiredDrive exists to release
  // it.
  if (!drive || !drive->accessible) {
    layer.release();
    return nullptr;
  }
  if (maximum_transfer != nullptr) *maximum_transfer = drive->value;
  return std::make_unique<AcquiredDrive>(layer, drive->handle);
}

}  // namespace corv::app
