#include "fuzz/support/srb_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/core/scsi/execute_srb.h"
#include "driver/core/scsi/scsi_request.h"
#include "fuzz/support/input_reader.h"

namespace corv::fuzz {

void run_srb_from_input(ondrel::DriveContext& drive, const uint8_t* data, std::size_t size) {
  InputReader in(data, size);
  ondrel::ScsiRequestBlock srb;
  // Mostly SCSI commands; now and then one of the other functions.
  const uint8_t function = in.u8();
  srb.function = function < 0xF0 ? ondrel::srb_function::kExecuteScsi : uint8_t(function & 0x0F);
  srb.cdb_length = uint8_t(in.u8() % (ondrel::kCdbCapacity + 1));
  const auto cdb = in.bytes(ondrel::kCdbCapacity);
  std::copy(cdb.begin(), cdb.end(), srb.cdb);
  const uint32_t transfer = in.u32() % (1u << 20);
  const uint8_t sense_length = in.u8();
  const auto data_out = in.rest();

  // Sized exactly, so that the address sanitizer sees any write past them.
  std::vector<uint8_t> buffer(transfer, 0xCC);
  std::copy_n(data_out.begin(), std::min<std::size_t>(data_out.size(), buffer.size()), buffer.begin());
  std::vector<uint8_t> sense(sense_length, 0xCC);
  srb.data_transfer_length = transfer;
  srb.data_buffer = buffer.empty() ? nullptr : buffer.data();
  srb.sense_info_buffer_length = sense_length;
  srb.sense_info_buffer = sense.empty() ? nullptr : sense.data();
  (void)ondrel::execute_srb(drive, srb);
  // The executor may only report what fits the buffer it was given.
  if (srb.data_transfer_length > transfer) __builtin_trap();
}

}  // namespace corv::fuzz
