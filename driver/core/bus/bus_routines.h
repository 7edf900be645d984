#pragma once
// The routines behind the driver object's dispatch table, by device kind.
// Each owns the request it is given (completes it or passes it on) and
// returns the status of that.
#include "driver/core/bus/bus_context.h"
#include "driver/platform/io/request.h"

namespace ondrel {

// AddDevice: creates the bus device on top of `physical`.
NTSTATUS add_bus_device(DriverGlobals& driver, corv::platform::DriverObject& driver_object,
                        corv::platform::Device& physical);

// Fills the dispatch table, AddDevice and unload of `driver_object`.
void install_dispatch_routines(corv::platform::DriverObject& driver_object, std::shared_ptr<DriverGlobals> driver);

NTSTATUS bus_pnp(BusContext& bus, corv::platform::Request& request);
NTSTATUS drive_pnp(DriveRecord& drive, corv::platform::Request& request);
NTSTATUS bus_power(BusContext& bus, corv::platform::Request& request);
NTSTATUS drive_power(DriveRecord& drive, corv::platform::Request& request);

// Passes a request the bus handled (or did not) down to the bus's lower device.
NTSTATUS pass_down(BusContext& bus, corv::platform::Request& request);
// Completes a request with `status` and returns it.
NTSTATUS complete_with(corv::platform::Request& request, NTSTATUS status);
// Completes a request with the status it already carries.
NTSTATUS complete_as_is(corv::platform::Request& request);

}  // namespace ondrel
