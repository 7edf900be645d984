#pragma once
// One SCSI request block taken from a fuzzer's input and run through
// execute_srb with buffers of exactly the sizes the request names.
//
// Input: function selector, CDB length, 16 CDB bytes, data transfer length
// (u32, cut to 1 MiB), sense buffer length, then the data-out bytes (the
// initial content of the data buffer: a parameter list for the commands that
// take one).
#include <cstddef>
#include <cstdint>

#include "driver/core/scsi/drive_context.h"

namespace corv::fuzz {

void run_srb_from_input(ondrel::DriveContext& drive, const uint8_t* data, std::size_t size);

}  // namespace corv::fuzz
