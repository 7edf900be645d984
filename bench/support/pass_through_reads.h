#pragma once
// READ (10) through the control socket as a pass-through request, as the
// socket benches send it: the record in its 64-bit layout, 32 bytes of sense
// after it, then the data.
#include <cstdint>

#include "shared/control_client/control_frame.h"

namespace corv::bench {

constexpr uint32_t kPassThroughSense = 32;  // bytes of sense after the record

// A READ (10) request frame for `bytes` of data. Buffered form: the data in
// the system buffer after the sense, sent to the bus with the record's
// TargetId `target_id`. Direct form (`direct`): the data in the frame's
// direct segment, sent to the drive's own device `target`. The CDB reads
// nothing yet: set_read10 points it.
host::RequestFrame read10_pass_through_frame(uint32_t bytes, bool direct = false, uint32_t target = 0,
                                             uint8_t target_id = 0);

// Points the frame's CDB at `count` sectors from `lba`.
void set_read10(host::RequestFrame& frame, uint32_t lba, uint16_t count);

}  // namespace corv::bench
