#include "tray/app/device/virtual_drive_device.h"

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
  const uint32_t target = host::kTargetFirstLetter + uint32_t(letter - 'A');
  return std::unique_ptr<VirtualDriveDevice>(new VirtualDriveDevice(std::move(client), target));
}

bool VirtualDriveDevice::pass_through(const DirectCommand& command) {
  if (!client_) return false;
  host::AnswerFrame answer;
  if (!client_->call(build_direct_frame(command, target_), &answer, kCommandWait)) {
    client_.reset();  // a late answer must never be taken for a later command's
    return false;
  }
  if (answer.status != STATUS_SUCCESS || answer.output.size() < kRecordSize) return false;
  if (command.sense != nullptr) {
    const std::size_t available = answer.output.size() - kRecordSize;
    std::memcpy(command.sense, answer.output.data() + kRecordSize,
                std::min<std::size_t>({command.sense_length, 18, available}));
  }
  if (command.data_in && command.data != nullptr)
    std::memcpy(command.data, answer.direct.data(), std::min<std::size_t>(answer.direct.size(), command.data_length));
  return true;
}

}  // namespace corv::app
