#pragma once
// One SCSI task of a connection: the command, the data-out collected for it,
// and its pass-through request while it is in the drive's queue.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/iscsi/pdu/pdu_layout.h"
#include "driver/iscsi/scsi/drive_command.h"
#include "driver/iscsi/session/connection.h"

namespace corv::iscsi {

struct Connection::Task {
  uint32_t itt = 0;
  std::array<uint8_t, 8> lun_field{};  // as the initiator sent it, echoed in answers
  uint32_t lun = 0;
  std::array<uint8_t, 16> cdb{};
  DataDirection direction = DataDirection::kNone;
  uint32_t expected = 0;  // Expected Data Transfer Length [bytes]
  // Data-in buffer handed to the drive: the expected length, or for the
  // plain reads the length the CDB itself asks for, so that a differing
  // expectation shows as a residual instead of a failed read.
  uint32_t buffer_length = 0;

  // Data-out: collected in order; the current R2T asks for [received, burst_end).
  std::vector<uint8_t> out;
  uint32_t received = 0;
  uint32_t burst_end = 0;
  uint32_t ttt = kReservedTag;
  uint32_t r2t_sn = 0;
  uint32_t data_sn = 0;  // next DataSN expected within the current burst

  // A read longer than a drive moves in one request goes as several, one
  // after the other, as a class driver splits it; `gathered` collects them.
  bool split = false;
  uint32_t next_lba = 0;
  uint32_t blocks_left = 0;
  uint32_t block_size = 0;  // bytes per block of this command
  uint32_t chunk_blocks = 0;
  uint32_t chunk_now = 0;   // blocks of the request in flight
  std::vector<uint8_t> gathered;

  std::unique_ptr<DriveCommand> command;
  bool submitted = false;
  bool completed = false;  // guarded by the connection's completion mutex
};

}  // namespace corv::iscsi
