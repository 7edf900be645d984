/*
 * Brings up one in-process kernel with the driver loaded, a root device added, two drives created
 * and a plain image mounted in slot 0, and keeps it for the whole process. instance builds it on
 * first use, load runs the steps in order and stops at the first failing status, and call sends a
 * device-control request, with an optional direct buffer, to a device.
 */
#include "fuzz/support/loaded_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/core/bus/bus_names.h"
#include "driver/core/bus/driver_entry.h"
#include "driver/platform/io/device_control.h"
#include "driver/platform/pnp/pnp_manager.h"
#include "fuzz/support/scratch_folder.h"
#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"

namespace corv::fuzz {

std::vector<uint8_t> small_plain_image(uint32_t sectors) {
  // Needs at least 18 sectors: the descriptors go into sectors 16 and 17, and every byte from
  // sector 18 on gets a filler computed from its position.
  std::vector<uint8_t> image(std::size_t(sectors) * 2048, 0);
  static constexpr uint8_t kPrimary[] = {1, 'C', 'D', '0', '0', '1', 1};
  static constexpr uint8_t kTerminator[] = {255, 'C', 'D', '0', '0', '1', 1};
  std::memcpy(&image[16 * 2048], kPrimary, sizeof kPrimary);
  std::memcpy(&image[17 * 2048], kTerminator, sizeof kTerminator);
  for (std::size_t i = 18 * 2048; i < image.size(); ++i) image[i] = uint8_t(i * 13 + (i >> 11));
  return image;
}

LoadedDriver& LoadedDriver::instance() {
  // Built once on the first call and never freed; a failed load aborts the process instead of
  // returning a half-built driver.
  static LoadedDriver* driver = [] {
    auto* d = new LoadedDriver();
    if (!d->load()) {
      std::fprintf(stderr, "the driver did not load\n");
      std::abort();
    }
    return d;
  }();
  return *driver;
}

bool LoadedDriver::load() {
  corv::platform::KernelConfig config;
  config.state_directory = scratch_file("state");
  if (corv::platform::Kernel::create(config, &kernel_) != corv::STATUS_SUCCESS) return false;
  if (kernel_->load_driver(driver_, "ondrel") != corv::STATUS_SUCCESS) return false;
  if (ondrel::driver_entry(driver_, driver_.registry_path) != corv::STATUS_SUCCESS) return false;
  if (kernel_->pnp().add_root_device(driver_, "ondrel", &physical_) != corv::STATUS_SUCCESS) return false;
  if (kernel_->names().lookup_device(ondrel::kBusDeviceName, &bus_device_) != corv::STATUS_SUCCESS) return false;
  bus_ = ondrel::bus_of_device(*bus_device_);
  if (bus_ == nullptr) return false;
  // Plug and Play work is waited out both before and after the drive count is set, so the slot-0
  // drive exists when it is looked up.
  kernel_->pnp().wait_until_idle();

  std::vector<uint8_t> count(4);
  corv::store_le32(count.data(), 2);
  if (call(*bus_device_, corv::IOCTL_VDRIVE_SET_COUNT, count, 4, false, {}) != corv::STATUS_SUCCESS) return false;
  kernel_->pnp().wait_until_idle();
  drive_ = ondrel::find_present_drive_in_slot(*bus_, 0);
  if (!drive_ || drive_->self == nullptr) return false;

  const std::string image = scratch_file("plain.iso");
  const auto bytes = small_plain_image(40);
  if (!write_whole_file(image, bytes.data(), bytes.size())) return false;
  const auto mount = corv::build_path_mount_request(drive_->drive_id(), image);
  // Mounts a 40-sector image by path into the slot-0 drive; load's result is this mount's status.
  return call(*bus_device_, corv::IOCTL_VDRIVE_MOUNT, mount, 0, false, {}) == corv::STATUS_SUCCESS;
}

corv::NTSTATUS LoadedDriver::call(corv::platform::Device& device, uint32_t code, std::span<const uint8_t> input,
                                  uint32_t output_length, bool caller_is_32bit, std::vector<uint8_t> direct) {
  // The direct data is moved into the request as its caller buffer, next to the input and output
  // length.
  auto request = corv::platform::build_device_control_request(code, input, output_length);
  request->caller_is_32bit = caller_is_32bit;
  request->caller_buffer = std::move(direct);
  return corv::platform::send_request(device, *request);
}

}  // namespace corv::fuzz
