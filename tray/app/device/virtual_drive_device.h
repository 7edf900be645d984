#pragma once
// The direct transport on one of ondrel's own virtual drives: each command
// is an IOCTL_SCSI_PASS_THROUGH_DIRECT frame to the drive device behind its
// letter, over a connection of its own to the daemon's bus socket. The record
// is the 44-byte layout of a 32-bit caller followed by 18 sense bytes (62
// bytes, input and output); the data travels in the frame's direct segment.
#include <cstdint>
#include <memory>
#include <string>

#include "shared/control_client/control_client.h"
#include "tray/app/device/direct_device.h"

namespace corv::app {

// Size of the pass-through buffer: the record and 18 sense bytes [bytes].
inline constexpr uint32_t kDirectBufferSize = 62;

// The request frame for `command` to frame target `target`. Pure.
host::RequestFrame build_direct_frame(const DirectCommand& command, uint32_t target);

class VirtualDriveDevice : public DirectDevice {
 public:
  // Connects to `socket_path` for the drive behind `letter` ('A'..'Z').
  static std::unique_ptr<VirtualDriveDevice> open(const std::string& socket_path, char letter);

  bool pass_through(const DirectCommand& command) override;

 private:
  VirtualDriveDevice(std::unique_ptr<host::ControlClient> client, uint32_t target)
      : client_(std::move(client)), target_(target) {}
  std::unique_ptr<host::ControlClient> client_;
  uint32_t target_;
};

}  // namespace corv::app
