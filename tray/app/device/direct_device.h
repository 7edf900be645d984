#pragma once
// A device opened for direct SCSI pass-through: what a drive's open handle is
// to the direct transport. Implemented by SG_IO on a /dev/sr node and by
// pass-through frames to one of ondrel's virtual drives; tests add stand-ins.
#include <cstddef>
#include <cstdint>

namespace corv::app {

// One command in the shape of SCSI_PASS_THROUGH_DIRECT.
struct DirectCommand {
  const uint8_t* cdb = nullptr;
  uint8_t cdb_length = 0;
  bool data_in = false;          // data from the device
  uint8_t* data = nullptr;       // data_length bytes, or none
  uint32_t data_length = 0;      // [bytes]
  uint8_t* sense = nullptr;      // sense_length bytes, zeroed by the caller
  uint8_t sense_length = 0;      // [bytes], at most 18
  uint32_t timeout = 0;          // [seconds]
};

class DirectDevice {
 public:
  virtual ~DirectDevice() = default;
  // Sends the command and waits for it. True when the transport completed it,
  // whatever the SCSI status: errors of the command show in the sense bytes.
  virtual bool pass_through(const DirectCommand& command) = 0;

  // Commands sent ahead of their answers. A device that takes a command while
  // earlier ones are still being answered returns how many may be
  // outstanding at once; 1 (the default) means it takes one at a time and
  // send() always refuses.
  virtual std::size_t commands_ahead() const { return 1; }
  // Sends `command` without waiting for it; false when it was not sent
  // (refused, or the transport failed). Each command sent is answered by one
  // receive(), in the order they were sent. pass_through() fails while
  // answers are outstanding.
  virtual bool send(const DirectCommand& command) {
    (void)command;
    return false;
  }
  // Waits for the answer to the oldest command sent and completes it into
  // `command` (the same command, or one with the same data and sense
  // buffers): as pass_through() would have.
  virtual bool receive(const DirectCommand& command) {
    (void)command;
    return false;
  }
};

}  // namespace corv::app
