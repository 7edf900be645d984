// CDBs through execute_srb against a drive without a medium. A fresh drive
// per input, so that every input meets the same state.
#include <cstddef>
#include <cstdint>

#include "driver/core/scsi/drive_context.h"
#include "fuzz/support/srb_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ondrel::DriveContext drive;
  corv::fuzz::run_srb_from_input(drive, data, size);
  return 0;
}
