#pragma once
// The direct transport on one of ondrel's own virtual drives: each command
// is an IOCTL_SCSI_PASS_THROUGH_DIRECT frame to the drive device behind its
// letter, over a connection of its own to the daemon's bus socket. The record
// is the 44-byte layout of a 32-bit caller followed by 18 sense bytes (62
// bytes, input and output); the data travels in the frame's direct segment.
#include <cstddef>
#include <cstdint>
#include <deque>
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

  // The daemon serves a connection's frames in order, so a command may be
  // sent while the one before it is being answered: the daemon starts on it
  // at once while this side handles the earlier answer.
  std::size_t commands_ahead() const override { return kCommandsAhead; }
  // Refuses a command whose frame would not fit in the socket's send buffer
  // beside the frames already outstanding: a send that blocked there while
  // the daemon waited for its answer to be read would never end.
  bool send(const DirectCommand& command) override;
  bool receive(const DirectCommand& command) override;

  static constexpr std::size_t kCommandsAhead = 2;

 private:
  VirtualDriveDevice(std::unique_ptr<host::ControlClient> client, uint32_t target, std::size_t bytes_ahead)
      : client_(std::move(client)), target_(target), bytes_ahead_(bytes_ahead) {}
  void drop_connection();

  std::unique_ptr<host::ControlClient> client_;
  uint32_t target_;
  // Frame bytes that may be outstanding: half the socket's send buffer, the
  // rest is the kernel's own bookkeeping of them.
  std::size_t bytes_ahead_;
  std::deque<std::size_t> outstanding_;  // frame bytes of each command sent and not yet received
  std::size_t outstanding_bytes_ = 0;    // their sum
  // Kept between commands, so that a stream of reads does not allocate
  // a fresh data buffer for every answer.
  host::AnswerFrame answer_;
};

}  // namespace corv::app
