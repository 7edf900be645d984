/*
 * Sends DirectCommands to a /dev/sr node through the kernel's SG_IO ioctl: build_sg_io_header
 * translates a command, open yields a device owning the descriptor that the destructor closes, and
 * pass_through issues the record and judges completion by the host status.
 */
#include "tray/app/device/sg_io_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace corv::app {

sg_io_hdr_t build_sg_io_header(const DirectCommand& command) {
  sg_io_hdr_t h{};
  h.interface_id = 'S';
  // A null buffer or a zero length both mean no data phase, so the transfer length and pointer
  // stay zero.
  if (command.data == nullptr || command.data_length == 0) {
    h.dxfer_direction = SG_DXFER_NONE;
  } else {
    h.dxfer_direction = command.data_in ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
    h.dxfer_len = command.data_length;
    h.dxferp = command.data;
  }
  h.cmd_len = command.cdb_length;
  h.cmdp = const_cast<unsigned char*>(command.cdb);
  h.mx_sb_len = command.sense_length;
  h.sbp = command.sense;
  // [ms]; the kernel takes an unsigned int.
  const uint64_t ms = uint64_t(command.timeout) * 1000;
  // Seconds become milliseconds in 64 bits and are clamped: a timeout of 5000000 s gives
  // 5000000000 ms, above UINT_MAX, so UINT_MAX is sent.
  h.timeout = ms > UINT_MAX ? UINT_MAX : unsigned(ms);
  return h;
}

std::unique_ptr<SgIoDevice> SgIoDevice::open(const std::string& path, int* error) {
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return nullptr;
  }
  return std::unique_ptr<SgIoDevice>(new SgIoDevice(fd));
}

SgIoDevice::~SgIoDevice() { ::close(fd_); }

bool SgIoDevice::pass_through(const DirectCommand& command) {
  sg_io_hdr_t h = build_sg_io_header(command);
  int rc;
  // Retries when a signal interrupts the ioctl before it completes.
  do {
    rc = ::ioctl(fd_, SG_IO, &h);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return false;
  // A host adapter failure (no connection, bus reset, time-out) means the
  // command never completed; a check condition is a completed command.
  return h.host_status == 0;
}

}  // namespace corv::app
