/*
 * Builds READ (10) pass-through frames for the socket benches. read10_pass_through_frame encodes a
 * record whose CDB holds no command yet, then set_read10 writes opcode, address and count straight
 * into the encoded CDB. So set_read10 must run after the frame is built, and it can re-point the
 * same frame between reads.
 */
#include "bench/support/pass_through_reads.h"

#include "driver/core/scsi/scsi_opcodes.h"
#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"
#include "shared/records/endian.h"

namespace corv::bench {

host::RequestFrame read10_pass_through_frame(uint32_t bytes, bool direct, uint32_t target, uint8_t target_id) {
  const uint32_t record = uint32_t(pass_through_size(false));
  SCSI_PASS_THROUGH r;
  r.length = uint16_t(record);
  r.target_id = target_id;
  r.cdb_length = 10;
  r.sense_info_length = kPassThroughSense;
  r.data_in = 1;
  r.data_transfer_length = bytes;
  r.time_out_value = 10;
  // The direct form's buffer is the caller's address, which the frame's
  // direct segment stands for; any value outside the record will do.
  r.data_buffer = direct ? 0x00007F0000000000ull : record + kPassThroughSense;
  r.sense_info_offset = record;
  host::RequestFrame f;
  f.control_code = direct ? IOCTL_SCSI_PASS_THROUGH_DIRECT : IOCTL_SCSI_PASS_THROUGH;
  f.target = target;
  f.input.resize(record);
  encode_pass_through(r, f.input.data(), false);
  // Sense follows the record, and buffered data follows the sense: a buffered 2048-byte read asks
  // for record + 32 + 2048 bytes of output, a direct one only record + 32.
  f.output_capacity = record + kPassThroughSense + (direct ? 0 : bytes);
  if (direct) f.direct.assign(bytes, 0);
  return f;
}

void set_read10(host::RequestFrame& frame, uint32_t lba, uint16_t count) {
  uint8_t* cdb = frame.input.data() + pass_through::kCdb64.offset;
  cdb[0] = ondrel::opcode::kRead10;
  store_be32(cdb + 2, lba);
  store_be16(cdb + 7, count);
}

}  // namespace corv::bench
