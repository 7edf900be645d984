#pragma once
// The driver loaded once per fuzzing process into a kernel stand-in of its
// own (state in the scratch folder), with one drive holding a small plain
// data image, so that control requests reach both the bus and a drive with a
// medium.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "driver/core/bus/bus_context.h"
#include "driver/platform/io/device.h"
#include "driver/platform/kernel.h"

namespace corv::fuzz {

class LoadedDriver {
 public:
  // The process-wide instance; aborts when the driver does not load.
  static LoadedDriver& instance();

  corv::platform::Device& bus_device() { return *bus_device_; }
  // The first drive's device (the one with the image).
  corv::platform::Device& drive_device() { return *drive_->self; }

  // Sends a buffered device control request; `direct` is the caller's own
  // data buffer of a direct pass-through.
  corv::NTSTATUS call(corv::platform::Device& device, uint32_t code, std::span<const uint8_t> input,
                      uint32_t output_length, bool caller_is_32bit, std::vector<uint8_t> direct);

 private:
  LoadedDriver() = default;
  bool load();

  corv::platform::DriverObject driver_;
  std::unique_ptr<corv::platform::Kernel> kernel_;
  corv::platform::DeviceRef physical_;
  corv::platform::DeviceRef bus_device_;
  ondrel::BusContext* bus_ = nullptr;
  ondrel::DriveRef drive_;
};

// A plain 2048-byte data image of `sectors` sectors whose sectors 16 and 17
// are a primary volume descriptor and its terminator.
std::vector<uint8_t> small_plain_image(uint32_t sectors);

}  // namespace corv::fuzz
