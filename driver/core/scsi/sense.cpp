/*
 * Turns a {key, ASC, ASCQ} triple into the request's result. write_sense fills the fixed-format
 * sense bytes, and fail_command and reject_command first set the SRB status and zero the returned
 * byte count, then call it.
 */
#include "driver/core/scsi/sense.h"

#include <cstring>

namespace ondrel {

void write_sense(ScsiRequestBlock& srb, SenseCode code, SenseForm form) {
  if (srb.sense_info_buffer == nullptr || srb.sense_info_buffer_length < sense_data::kSize) return;
  uint8_t* s = srb.sense_info_buffer;
  const bool long_form = form == SenseForm::kLong;
  // kLong zeroes the whole sense buffer, so bytes past 14 read as zero; kFixed leaves any bytes
  // beyond 14 as they were.
  std::memset(s, 0, long_form ? srb.sense_info_buffer_length : sense_data::kSize);
  s[sense_data::kResponseCode.offset] = sense_data::kCurrentError;
  s[sense_data::kSenseKey.offset] = code.key & 0x0F;
  s[sense_data::kAdditionalLength.offset] =
      long_form ? sense_data::kLongAdditionalLength : sense_data::kFixedAdditionalLength;
  s[sense_data::kAsc.offset] = code.asc;
  s[sense_data::kAscq.offset] = code.ascq;
}

void fail_command(ScsiRequestBlock& srb, SenseCode code, SenseForm form) {
  srb.srb_status = srb_status::kCommandFailed;
  srb.data_transfer_length = 0;
  write_sense(srb, code, form);
}

void reject_command(ScsiRequestBlock& srb, SenseForm form) {
  srb.srb_status = srb_status::kCommandNotSupported;
  srb.data_transfer_length = 0;
  write_sense(srb, sense::kInvalidFieldInCdb, form);
}

}  // namespace ondrel
