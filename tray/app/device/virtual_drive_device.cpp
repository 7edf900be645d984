#include "tray/app/device/virtual_drive_device.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"
#include "shared/records/ntstatus.h"

namespace corv::app {
namespace {

constexpr uint32_t kRecordSize = pass_through::kSize32;
static_assert(kDirectBufferSize == kRecordSize + 18);
// How long one command may take before the connection is given up.
constexpr std::chrono::seconds kCommandWait{120};
// The send buffer asked for on a drive's connection [bytes].
constexpr int kSendBufferWanted = 512 << 10;

}  // namespace

host::RequestFrame build_direct_frame(const DirectCommand& command, uint32_t target) {
  SCSI_PASS_THROUGH r;
  r.length = uint16_t(kRecordSize);
  r.cdb_length = command.cdb_length;
  r.sense_info_length = command.sense_length;
  r.data_in = command.data_in ? 1 : 0;
  r.data_transfer_length = command.data != nullptr ? command.data_length : 0;
  r.time_out_value = command.timeout;
  // The caller's buffer is the frame's direct segment; the pointer field is
  // never dereferenced by the daemon and carries no address here.
  r.data_buffer = 0;
  r.sense_info_offset = kRecordSize;
  std::memcpy(r.cdb, command.cdb, std::min<std::size_t>(command.cdb_length, sizeof r.cdb));

  host::RequestFrame f;
  f.control_code = IOCTL_SCSI_PASS_THROUGH_DIRECT;
  f.flags = host::request_frame::kFlag32BitCaller;
  f.target = target;
  f.input.assign(kDirectBufferSize, 0);
  encode_pass_through(r, f.input.data(), true);
  f.output_capacity = kDirectBufferSize;
  if (r.data_transfer_length != 0) {
    if (command.data_in)
      f.direct.assign(r.data_transfer_length, 0);
    else
      f.direct.assign(command.data, command.data + r.data_transfer_length);
  }
  return f;
}

std::unique_ptr<VirtualDriveDevice> VirtualDriveDevice::open(const std::string& socket_path, char letter) {
  if (letter < 'A' || letter > 'Z') return nullptr;
  std::unique_ptr<host::ControlClient> client = host::ControlClient::connect(socket_path);
  if (!client) return nullptr;
  // Room for the frames of the commands sent ahead (a 64 KiB read carries
  // 64 KiB of data buffer); the kernel caps the size asked for and doubles it.
  int asked = kSendBufferWanted;
  ::setsockopt(client->fd(), SOL_SOCKET, SO_SNDBUF, &asked, sizeof asked);
  int size = 0;
  socklen_t length = sizeof size;
  if (::getsockopt(client->fd(), SOL_SOCKET, SO_SNDBUF, &size, &length) != 0 || size < 0) size = 0;
  const uint32_t target = host::kTargetFirstLetter + uint32_t(letter - 'A');
  return std::unique_ptr<VirtualDriveDevice>(new VirtualDriveDevice(std::move(client), target, std::size_t(size) / 2));
}

void VirtualDriveDevice::drop_connection() {
  client_.reset();  // a late answer must never be taken for a later command's
  outstanding_.clear();
  outstanding_bytes_ = 0;
}

bool VirtualDriveDevice::pass_through(const DirectCommand& command) {
  if (!outstanding_.empty()) return false;
  return send(command) && receive(command);
}

bool VirtualDriveDevice::send(const DirectCommand& command) {
  if (!client_) return false;
  const host::RequestFrame frame = build_direct_frame(command, target_);
  const std::size_t bytes = host::request_frame::kHeaderSize + frame.input.size() + frame.direct.size();
  // One command at a time always goes: its send completes as the daemon reads it.
  if (!outstanding_.empty() && (outstanding_.size() >= kCommandsAhead || outstanding_bytes_ + bytes > bytes_ahead_))
    return false;
  if (!client_->send(frame)) {
    drop_connection();
    return false;
  }
  outstanding_.push_back(bytes);
  outstanding_bytes_ += bytes;
  return true;
}

bool VirtualDriveDevice::receive(const DirectCommand& command) {
  if (!client_ || outstanding_.empty()) return false;
  if (!client_->receive(&answer_, kCommandWait)) {
    drop_connection();
    return false;
  }
  outstanding_bytes_ -= outstanding_.front();
  outstanding_.pop_front();
  if (answer_.status != STATUS_SUCCESS || answer_.output.size() < kRecordSize) return false;
  if (command.sense != nullptr) {
    const std::size_t available = answer_.output.size() - kRecordSize;
    std::memcpy(command.sense, answer_.output.data() + kRecordSize,
                std::min<std::size_t>({command.sense_length, 18, available}));
  }
  if (command.data_in && command.data != nullptr)
    std::memcpy(command.data, answer_.direct.data(), std::min<std::size_t>(answer_.direct.size(), command.data_length));
  return true;
}

}  // namespace corv::app
