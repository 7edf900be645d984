/*
 * Builds four devices under one driver object, puts the CD-ROM device on the unnamed drive, and
 * asks the mount manager to link E: to the CD-ROM. From then on, dispatch answers every create,
 * close, cleanup and device-control request. Events are appended to a log under mutex_, and
 * changed_ wakes both wait_event and wait_blocked. A kBlock request stays pending in blocked_ with
 * cancel as its cancel routine. It ends through release_blocked or through the server's cancel,
 * whichever clears the routine first.
 */
#include "tests/host/echo_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "driver/platform/io/device_control.h"
#include "driver/platform/mount/mount_manager.h"

namespace corv::host::testing {

using platform::Device;
using platform::Request;

// The label names the device in logs and in kWhoAmI answers; owner lets the static cancel routine
// reach the driver's lock and log.
struct EchoDriver::Extension : platform::DeviceExtension {
  EchoDriver* owner = nullptr;
  std::string label;
};

namespace {
constexpr auto kPatience = std::chrono::seconds(10);
}

EchoDriver::EchoDriver(platform::Kernel& kernel) {
  driver_.kernel = &kernel;
  driver_.name = "\\Driver\\echo";
  // All four major functions route to the one member dispatch, which also handles device control.
  for (uint8_t major : {platform::major::kCreate, platform::major::kClose, platform::major::kCleanup,
                        platform::major::kDeviceControl}) {
    driver_.dispatch[major] = [this](Device& device, Request& request) { return dispatch(device, request); };
  }
  auto make = [&](const std::string& name, const std::string& label) {
    auto extension = std::make_unique<Extension>();
    extension->owner = this;
    extension->label = label;
    Device* device = nullptr;
    EXPECT_EQ(platform::create_device(driver_, platform::DeviceSpec{name}, std::move(extension), &device),
              STATUS_SUCCESS);
    return device;
  };
  make("\\Device\\ondrel", "bus");
  make("\\Device\\ondrel0", "control");
  // An empty name means the drive is reachable only through the CD-ROM device placed on top of it.
  Device* drive = make("", "drive");
  Device* cdrom = make("\\Device\\CdRom3", "cdrom3");
  EXPECT_NE(platform::attach_device(*cdrom, *drive), nullptr);
  platform::DeviceRef manager;
  // The mount manager is found by name and sent a create-point request linking the E: name to the
  // CD-ROM device.
  EXPECT_EQ(kernel.names().lookup_device(platform::kMountPointManagerName, &manager), STATUS_SUCCESS);
  auto create = platform::build_device_control_request(
      platform::IOCTL_MOUNTMGR_CREATE_POINT, platform::build_create_point_input("\\DosDevices\\E:", "\\Device\\CdRom3"),
      0);
  EXPECT_EQ(platform::send_request(*manager, *create), STATUS_SUCCESS);
}

void EchoDriver::log(const std::string& event) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(event);
  // notify_all is needed because wait_event and wait_blocked share changed_ while waiting on
  // different conditions.
  changed_.notify_all();
}

std::vector<std::string> EchoDriver::events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

bool EchoDriver::wait_event(const std::string& event) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kPatience,
                           [&] { return std::find(events_.begin(), events_.end(), event) != events_.end(); });
}

bool EchoDriver::wait_blocked(std::size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kPatience, [&] { return blocked_.size() >= count; });
}

void EchoDriver::release_blocked() {
  // The cancel routine is taken out under the lock: a cancel that got it
  // first is still waiting for the lock then, so the request is still alive.
  std::vector<Request*> owned;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Request* request : blocked_) {
      if (request->set_cancel_routine(nullptr) != nullptr) owned.push_back(request);
    }
    blocked_.clear();
  }
  for (Request* request : owned) platform::complete_request(*request, STATUS_SUCCESS, 0);
}

// Releases the platform's cancel lock first. It then removes the request from blocked_ under the
// driver's lock, so release_blocked will not complete it a second time, and finally logs the
// cancel and completes the request as cancelled.
void EchoDriver::cancel(Device* device, Request& request) {
  platform::release_cancel_lock();
  Extension& extension = *device->extension_as<Extension>();
  {
    std::lock_guard<std::mutex> lock(extension.owner->mutex_);
    std::erase(extension.owner->blocked_, &request);
  }
  extension.owner->log(extension.label + " cancelled");
  platform::complete_request(request, STATUS_CANCELLED, 0);
}

NTSTATUS EchoDriver::dispatch(Device& device, Request& request) {
  const std::string& label = device.extension_as<Extension>()->label;
  // Completes the request and returns the same status, so every case except kBlock is completed
  // before dispatch returns.
  auto finish = [&](NTSTATUS status, uint64_t information) {
    platform::complete_request(request, status, information);
    return status;
  };
  switch (request.major_function) {
    case platform::major::kCreate:
      log(label + " create");
      return finish(STATUS_SUCCESS, 0);
    case platform::major::kClose:
      log(label + " close");
      return finish(STATUS_SUCCESS, 0);
    case platform::major::kCleanup:
      log(label + " cleanup");
      return finish(STATUS_SUCCESS, 0);
    default:
      break;
  }
  switch (request.control_code) {
    case kEcho:
      // Only the direct bytes are changed here. Information is the input length, so a request with
      // 4 input bytes reports 4.
      std::reverse(request.caller_buffer.begin(), request.caller_buffer.end());
      return finish(STATUS_SUCCESS, request.input_length);
    case kWhoAmI: {
      // Copies at most output_length bytes: the label "control" with a capacity of 8 gives 7 bytes
      // and information 7, while a capacity of 2 on the bus gives "bu".
      const std::size_t count = std::min<std::size_t>(label.size(), request.output_length);
      std::memcpy(request.system_buffer.data(), label.data(), count);
      return finish(STATUS_SUCCESS, count);
    }
    case kBlock: {
      // The request is marked pending before it is published. Adding it to blocked_ and setting
      // its cancel routine happen together under mutex_, so release_blocked and cancel never see
      // it half registered. Returning STATUS_PENDING leaves it uncompleted.
      request.mark_pending();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        blocked_.push_back(&request);
        request.set_cancel_routine(cancel);
        changed_.notify_all();
      }
      return STATUS_PENDING;
    }
    case kFail:
      return finish(STATUS_INVALID_DEVICE_STATE, 4);
    case kCaller:
      // Needs two output bytes; with fewer, nothing is written.
      if (request.output_length < 2) return finish(STATUS_BUFFER_TOO_SMALL, 0);
      request.system_buffer[0] = request.caller_is_32bit ? 1 : 0;
      request.system_buffer[1] = static_cast<uint8_t>(request.caller.irql);
      return finish(STATUS_SUCCESS, 2);
    case kBigInfo:
      return finish(STATUS_SUCCESS, 1000);
    default:
      return finish(STATUS_INVALID_DEVICE_REQUEST, 0);
  }
}

}  // namespace corv::host::testing
