#pragma once
// The image library's view of a drive (RawCdDrive) over a handle of the
// device layer, and the opener of "?*\" drive names that serves it.
#include <memory>

#include "tray/app/device/cdc_commands.h"
#include "tray/imagelib/rawcd/raw_cd_drive.h"

namespace corv::app {

class LayerRawCdDrive : public RawCdDrive {
 public:
  LayerRawCdDrive(DeviceLayer& layer, const CDC_HANDLE1* handle) : commands_(layer, handle) {}

  bool TestUnitReady(bool* present) override { return commands_.test_unit_ready(present); }
  bool ReadCapacity(uint32_t* last_lba) override { return commands_.read_capacity(last_lba, nullptr); }
  bool HasFeature(uint16_t feature) override { return commands_.has_current_feature(feature); }
  bool ReadRaw(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t size) override {
    return count != 0 && size / 2352 >= count && commands_.read_raw_sectors(lba, count, buffer, size);
  }
  bool ReadUser(uint32_t lba, uint32_t count, uint8_t* buffer, std::size_t size) override {
    return count != 0 && size / 2048 >= count && commands_.read_sectors(lba, count, buffer, size);
  }
  bool ReadFullToc(uint8_t session, std::vector<uint8_t>* answer) override {
    *answer = commands_.read_full_toc(session);
    return !answer->empty();
  }
  bool ReadDiscInformation(std::vector<uint8_t>* answer) override {
    CDC_DISC_INFO info;
    return commands_.read_disc_information(&info, answer);
  }
  bool ReadTrackInformation(uint32_t track, std::vector<uint8_t>* answer) override {
    return commands_.read_track_information(track, answer);
  }

 private:
  CdcCommands commands_;
};

// The drive of the layer's list named `source` (as find_drive reads it),
// acquired for as long as the returned object lives; null when there is none
// or it cannot be opened. *maximum_transfer gets the drive's transfer size.
std::unique_ptr<RawCdDrive> open_layer_drive(DeviceLayer& layer, const std::string& source,
                                             uint32_t* maximum_transfer);

}  // namespace corv::app
