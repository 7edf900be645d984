#pragma once
// Commands through the drive's executor (execute_srb) on a DriveContext whose
// image is the source under test, with real data and sense buffers.
#include <cstdint>
#include <vector>

#include "driver/core/scsi/drive_context.h"
#include "driver/core/scsi/sense.h"

namespace ondrel::uif_test {

struct CommandResult {
  uint8_t srb_status = 0;
  std::vector<uint8_t> data;  // the bytes the command returned
  SenseCode sense{0, 0, 0};
  bool ok() const;
};

CommandResult run_command(DriveContext& drive, const std::vector<uint8_t>& cdb, uint32_t transfer_length);

// READ (10) of `count` 2048-byte blocks from `lba`.
CommandResult read10(DriveContext& drive, uint32_t lba, uint16_t count);
// READ CD with expected sector type `type` (byte 1 bits 2..4) and flag byte `flags`.
CommandResult read_cd(DriveContext& drive, uint8_t type, uint32_t lba, uint32_t count, uint8_t flags,
                      uint32_t transfer_length);
CommandResult read_capacity(DriveContext& drive);

// Mounts `source` (taking over the caller's reference) as the control
// request does: set the image, then the media state and profile.
void mount(DriveContext& drive, ImageSource* source);

}  // namespace ondrel::uif_test
