// TEST UNIT READY, INQUIRY, START STOP UNIT, PREVENT ALLOW MEDIUM REMOVAL and
// the commands answered without data (0x18, WRITE (10), VERIFY (10), SET CD
// SPEED), plus the answer to every unknown operation code.
#include "driver/core/scsi/cdb_layouts.h"
#include "driver/core/scsi/command_handlers.h"
#include "driver/core/scsi/field_access.h"
#include "driver/core/scsi/inquiry_data.h"

namespace ondrel::commands {

using corv::NTSTATUS;
using corv::STATUS_SUCCESS;

NTSTATUS test_unit_ready(CommandContext& c) {
  if (!drive_has_medium(c.drive)) return c.fail(sense::kMediumNotPresent);
  return STATUS_SUCCESS;
}

NTSTATUS inquiry(CommandContext& c) {
  const uint32_t flags = cdb_field<cdb::inquiry::kFlags>(c.srb);
  if ((flags & cdb::inquiry::kCmdDt) != 0) return c.fail(sense::kInvalidFieldInCdb);
  if ((flags & cdb::inquiry::kEvpd) == 0 && cdb_field<cdb::inquiry::kPageCode>(c.srb) != 0) {
    return c.fail(sense::kInvalidFieldInCdb);
  }
  // Vital product data pages are answered with the standard data too.
  return_answer(c.srb, kInquiryData.data(), kInquiryData.size(), ClearBuffer::kYes);
  return STATUS_SUCCESS;
}

NTSTATUS medium_not_present(CommandContext& c) { return c.fail(sense::kMediumNotPresent); }

NTSTATUS start_stop_unit(CommandContext& c) {
  const uint32_t byte4 = cdb_field<cdb::start_stop_unit::kPowerLoEj>(c.srb);
  // Ejecting or stopping only raises the media removal event; the image stays
  // mounted and readable.
  set_media_state(c.drive, (byte4 & cdb::start_stop_unit::kLoEj) ? media_state::kTrayOpen : media_state::kNoMedium);
  const uint8_t power_condition = uint8_t(byte4 >> 4);
  if (power_condition != 0) set_power_status(c.drive, power_condition);
  c.srb.data_transfer_length = 0;
  return STATUS_SUCCESS;
}

NTSTATUS prevent_allow_medium_removal(CommandContext& c) {
  const uint32_t byte4 = cdb_field<cdb::prevent_allow::kPrevent>(c.srb);
  c.drive.prevent = byte4 & 0x01;
  c.drive.persistent_prevent = (byte4 >> 1) & 0x01;
  return STATUS_SUCCESS;
}

NTSTATUS verify10(CommandContext& c) {
  c.srb.data_transfer_length = 0;
  return STATUS_SUCCESS;
}

NTSTATUS write10(CommandContext& c) { return c.fail(sense::kInvalidFieldInCdb); }

NTSTATUS set_cd_speed(CommandContext& c) {
  c.srb.data_transfer_length = 0;
  return STATUS_SUCCESS;
}

NTSTATUS unsupported(CommandContext& c) { return c.reject(); }

}  // namespace ondrel::commands
