#pragma once
// Dispatch of the control requests that reach the bus device and the drive
// devices: device control (the driver-private IOCTL_VDRIVE_* codes, the SCSI
// adapter and storage queries, SCSI pass-through), and create, close and
// cleanup.
//
// Every routine here owns the request it is given: it completes it before it
// returns and returns the status it completed it with, except the pass-through
// codes, which are queued to the request queue and return STATUS_PENDING (the
// queue completes them later).
//
// Control requests run in the caller's thread. The bus lock is held only while
// a drive is looked up; a drive's lock only while its image pointer is read or
// replaced; the two are never held together.
#include "driver/core/bus/bus_context.h"
#include "driver/core/bus/drive_record.h"
#include "driver/platform/io/request.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

using corv::NTSTATUS;

// Device control on the bus device (or on the control device, which hands
// everything to the bus).
NTSTATUS bus_device_control(BusContext& bus, corv::platform::Request& request);
// Device control on a drive device.
NTSTATUS drive_device_control(DriveRecord& drive, corv::platform::Request& request);

// Internal device control on the bus: the bus executes no SCSI requests itself.
NTSTATUS bus_internal_device_control(BusContext& bus, corv::platform::Request& request);

// Create and close count the handles open on the bus; both fail with
// STATUS_NO_SUCH_DEVICE once the bus is being removed. Cleanup succeeds.
NTSTATUS bus_create(BusContext& bus, corv::platform::Request& request);
NTSTATUS bus_close(BusContext& bus, corv::platform::Request& request);
NTSTATUS bus_cleanup(BusContext& bus, corv::platform::Request& request);

// Create and close of a drive succeed; cleanup (the last handle of a caller
// going away) cancels the requests still queued for the drive through that
// handle (its file object), or every one when it names no handle.
NTSTATUS drive_create(DriveRecord& drive, corv::platform::Request& request);
NTSTATUS drive_close(DriveRecord& drive, corv::platform::Request& request);
NTSTATUS drive_cleanup(DriveRecord& drive, corv::platform::Request& request);

}  // namespace ondrel
