#pragma once
// The direct transport on the machine's own CD/DVD drives: SG_IO on /dev/srN.
#include <scsi/sg.h>

#include <memory>
#include <string>

#include "tray/app/device/direct_device.h"

namespace corv::app {

// The kernel's request record for `command`. Pure: nothing is sent.
sg_io_hdr_t build_sg_io_header(const DirectCommand& command);

class SgIoDevice : public DirectDevice {
 public:
  // Opens `path` for SCSI commands (read-write, else read-only, non-blocking
  // so that a drive without a disc opens). Null with *error = errno on failure.
  static std::unique_ptr<SgIoDevice> open(const std::string& path, int* error);
  ~SgIoDevice() override;

  bool pass_through(const DirectCommand& command) override;

 private:
  explicit SgIoDevice(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace corv::app
