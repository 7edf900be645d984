#pragma once
// Handlers of the driver-private IOCTL_VDRIVE_* codes on the bus. Each reads
// its whole input from the system buffer before it writes any output, then
// completes the request and returns the status it completed it with.
#include "driver/core/bus/bus_context.h"
#include "driver/platform/io/request.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

// The drive count a SET_COUNT may ask for is below this (slots hold 16, but
// the control protocol leaves the last one to the restore at start).
inline constexpr uint32_t kCountLimit = 16;

corv::NTSTATUS vdrive_list(BusContext& bus, corv::platform::Request& request);
corv::NTSTATUS vdrive_set_count(BusContext& bus, corv::platform::Request& request);
corv::NTSTATUS vdrive_query(BusContext& bus, corv::platform::Request& request);
corv::NTSTATUS vdrive_mount(BusContext& bus, corv::platform::Request& request);
corv::NTSTATUS vdrive_unmount(BusContext& bus, corv::platform::Request& request);
corv::NTSTATUS vdrive_set_letter(BusContext& bus, corv::platform::Request& request);

// Reads the u32 drive identifier at `offset` of the input and finds the present
// drive it names; null when the input is too short or no such drive is present.
DriveRef drive_named_by_input(BusContext& bus, const corv::platform::Request& request, std::size_t offset);

}  // namespace ondrel
