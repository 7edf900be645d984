/*
 * Dispatches one SCSI request block for a drive. execute_srb takes the drive lock, turns a missing
 * data buffer into a zero-length one and routes by SRB function. SCSI commands go through a
 * 256-entry table, built at compile time and indexed by the first CDB byte. Each entry gives the
 * handler, whether a medium is required and the sense form. The lock is passed by reference into
 * CommandContext so a handler can reach it. return_answer is the shared way handlers copy a
 * privately built answer into the host buffer.
 */
#include "driver/core/scsi/execute_srb.h"

#include <array>
#include <cstring>
#include <mutex>

#include "driver/core/scsi/command_handlers.h"
#include "driver/core/scsi/scsi_opcodes.h"

namespace ondrel {
namespace {

// A default entry maps to commands::unsupported with no medium check and fixed sense, so every
// opcode not set below falls through to it.
struct OpcodeEntry {
  CommandHandler handler = commands::unsupported;
  bool needs_medium = false;  // an empty drive fails with 2/3A/00 before the handler runs
  SenseForm sense_form = SenseForm::kFixed;
};

// Built as constexpr, so the table is fixed before any request runs.
constexpr std::array<OpcodeEntry, 256> make_opcode_table() {
  std::array<OpcodeEntry, 256> t{};
  auto set = [&t](uint8_t code, CommandHandler handler, bool needs_medium = false,
                  SenseForm form = SenseForm::kFixed) { t[code] = OpcodeEntry{handler, needs_medium, form}; };
  constexpr bool kNeedsMedium = true;
  set(opcode::kTestUnitReady, commands::test_unit_ready);
  set(opcode::kInquiry, commands::inquiry);
  set(opcode::kMediumNotPresent18, commands::medium_not_present);
  set(opcode::kModeSense6, commands::mode_sense6);
  set(opcode::kModeSense10, commands::mode_sense10);
  set(opcode::kModeSelect6, commands::mode_select6);
  set(opcode::kModeSelect10, commands::mode_select10);
  set(opcode::kStartStopUnit, commands::start_stop_unit);
  set(opcode::kPreventAllowMediumRemoval, commands::prevent_allow_medium_removal);
  set(opcode::kReadFormatCapacities, commands::read_format_capacities, kNeedsMedium);
  set(opcode::kReadCapacity, commands::read_capacity, kNeedsMedium);
  set(opcode::kRead10, commands::read10, kNeedsMedium);
  set(opcode::kWrite10, commands::write10);
  set(opcode::kVerify10, commands::verify10);
  set(opcode::kReadSubChannel, commands::read_sub_channel, kNeedsMedium);
  set(opcode::kReadToc, commands::read_toc, kNeedsMedium);
  set(opcode::kGetConfiguration, commands::get_configuration);
  set(opcode::kGetEventStatusNotification, commands::get_event_status_notification);
  set(opcode::kReadDiscInformation, commands::read_disc_information, kNeedsMedium);
  set(opcode::kReadTrackInformation, commands::read_track_information, kNeedsMedium);
  set(opcode::kSendKey, commands::send_key);
  set(opcode::kReportKey, commands::report_key);
  set(opcode::kRead12, commands::read12, kNeedsMedium);
  set(opcode::kReadDvdStructure, commands::read_dvd_structure, kNeedsMedium, SenseForm::kLong);
  set(opcode::kReadCdMsf, commands::read_cd_msf, kNeedsMedium);
  set(opcode::kSetCdSpeed, commands::set_cd_speed);
  set(opcode::kMechanismStatus, commands::mechanism_status);
  set(opcode::kReadCd, commands::read_cd, kNeedsMedium);
  return t;
}

constexpr std::array<OpcodeEntry, 256> kOpcodeTable = make_opcode_table();

corv::NTSTATUS execute_cdb(DriveContext& drive, ScsiRequestBlock& srb, std::unique_lock<std::mutex>& lock) {
  // The opcode byte alone selects the entry; the service action and the other CDB bytes are left
  // to the handler.
  const OpcodeEntry& entry = kOpcodeTable[srb.cdb[0]];
  CommandContext c{drive, srb, lock, entry.sense_form};
  // The medium check runs before the handler and uses the entry's sense form, so handlers marked
  // as needing a medium may use drive.image without testing it. For example, READ CAPACITY on an
  // empty drive fails here with "medium not present" and the request status is success.
  if (entry.needs_medium && !drive_has_medium(drive)) return c.fail(sense::kMediumNotPresent);
  return entry.handler(c);
}

}  // namespace

void return_answer(ScsiRequestBlock& srb, const uint8_t* answer, uint32_t size, ClearBuffer clear) {
  // n = min(size, buffer length). For example, an 8-byte answer into a 4-byte buffer copies 4, and
  // into a 252-byte buffer copies 8.
  const uint32_t n = size < srb.data_transfer_length ? size : srb.data_transfer_length;
  // Clearing covers the full original length, before the length is shrunk to n.
  if (clear == ClearBuffer::kYes && srb.data_transfer_length != 0) {
    std::memset(srb.data_buffer, 0, srb.data_transfer_length);
  }
  // n is 0 whenever the buffer is missing, because execute_srb then zeroes the length, so a null
  // buffer is never written.
  if (n != 0) std::memcpy(srb.data_buffer, answer, n);
  srb.data_transfer_length = n;
}

corv::NTSTATUS execute_srb(DriveContext& drive, ScsiRequestBlock& srb) {
  // Held for the whole command; the handlers receive this same lock object.
  std::unique_lock<std::mutex> lock(drive.lock);
  // The status starts as success and stays so unless a path below or a failing command changes it.
  srb.srb_status = srb_status::kSuccess;
  // A pass-through may describe a transfer without giving a buffer; every
  // command then sees a buffer of 0 bytes.
  if (srb.data_buffer == nullptr) srb.data_transfer_length = 0;

  switch (srb.function) {
    case srb_function::kExecuteScsi:
      return execute_cdb(drive, srb, lock);
    case srb_function::kClaimDevice:
      // The claim hands the drive's device object back through the data buffer pointer and records
      // the claim.
      srb.data_buffer = static_cast<uint8_t*>(drive.device_object);
      drive.device_claimed = 1;
      return corv::STATUS_SUCCESS;
    case srb_function::kIoControl:
      srb.srb_status = srb_status::kCommandNotSupported;
      return corv::STATUS_INVALID_DEVICE_REQUEST;
    case srb_function::kReleaseDevice:
      // Release succeeds without clearing device_claimed.
      return corv::STATUS_SUCCESS;
    default:
      // Any other function is refused, with a status distinct from the one used for I/O control.
      srb.srb_status = srb_status::kFunctionNotSupported;
      return corv::STATUS_INVALID_DEVICE_REQUEST;
  }
}

}  // namespace ondrel
