#pragma once
// What a command handler works with: the drive (its lock held), the request,
// and the sense form its failures use. Internal to the executor.
#include <cstdint>
#include <mutex>

#include "driver/core/scsi/drive_context.h"
#include "driver/core/scsi/scsi_request.h"
#include "driver/core/scsi/sense.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

struct CommandContext {
  DriveContext& drive;
  ScsiRequestBlock& srb;
  std::unique_lock<std::mutex>& lock;  // the drive lock, held on entry and on return
  SenseForm sense_form;

  // Fails the command with `code`; the request itself completes successfully.
  corv::NTSTATUS fail(SenseCode code) const {
    fail_command(srb, code, sense_form);
    return corv::STATUS_SUCCESS;
  }
  corv::NTSTATUS reject() const {
    reject_command(srb, sense_form);
    return corv::STATUS_SUCCESS;
  }
  // Bytes the data buffer holds.
  uint32_t capacity() const { return srb.data_transfer_length; }
};

using CommandHandler = corv::NTSTATUS (*)(CommandContext&);

enum class ClearBuffer { kNo, kYes };

// Returns an answer built in a private buffer: optionally clears the whole data
// buffer, copies min(size, transfer length) bytes and sets the transfer length
// to that.
void return_answer(ScsiRequestBlock& srb, const uint8_t* answer, uint32_t size, ClearBuffer clear);

}  // namespace ondrel
