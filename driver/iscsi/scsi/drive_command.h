#pragma once
// One SCSI command of an initiator on its way to a virtual drive. It travels
// exactly as a direct pass-through from the control socket does: a device
// control request IOCTL_SCSI_PASS_THROUGH_DIRECT with a 64-bit
// SCSI_PASS_THROUGH record and room for the sense bytes in the system buffer,
// the data in the caller's buffer, sent to the drive's device. The drive then
// builds the request block, queues it on the driver-wide request queue and
// executes it with execute_srb; the record's ScsiStatus, DataTransferLength
// and the sense bytes come back as a physical drive would give them.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "driver/core/bus/drive_record.h"
#include "driver/platform/io/request.h"
#include "shared/records/ntstatus.h"

namespace corv::iscsi {

// Sense bytes asked for with every command: the 14 of the fixed format plus
// room for the longer form READ DVD STRUCTURE writes.
inline constexpr std::size_t kSenseCapacity = 18;

enum class DataDirection : uint8_t { kNone, kIn, kOut };

struct CommandResult {
  NTSTATUS status = STATUS_SUCCESS;  // the request's completion status
  uint8_t scsi_status = 0;           // 0 good, 2 check condition
  uint32_t transferred = 0;          // bytes of data moved
  std::span<const uint8_t> sense;    // empty when the drive gave none
};

class DriveCommand {
 public:
  // `buffer`: the data-out bytes, or for data-in a buffer of the expected
  // length (its size is the transfer length).
  DriveCommand(std::span<const uint8_t> cdb, DataDirection direction, std::vector<uint8_t> buffer);
  DriveCommand(const DriveCommand&) = delete;
  DriveCommand& operator=(const DriveCommand&) = delete;

  // Sends the request to `drive`'s device; `done` runs once when it is
  // completed, on whichever thread completes it (possibly before submit
  // returns). The command must stay alive until then.
  void submit(ondrel::DriveRecord& drive, std::function<void()> done);
  // Cancels the request if it is still queued (it then completes with
  // STATUS_CANCELLED); one already executing completes normally.
  void cancel();

  // REQUIRES: completed.
  CommandResult result() const;
  // The data buffer: data-in bytes after completion.
  const std::vector<uint8_t>& data() const { return request_.caller_buffer; }

 private:
  platform::Request request_;
};

// Identifiers of the present drives in the driver's order, and the drive
// with an identifier (null when it is not present). Empty/null when the bus
// is not there.
std::vector<uint32_t> present_drives(platform::Kernel& kernel);
ondrel::DriveRef find_drive(platform::Kernel& kernel, uint32_t drive_id);

}  // namespace corv::iscsi
