#pragma once
// The drive's command executor: executes one SCSI request block against the
// drive's state and its mounted image, synchronously.
#include "driver/core/scsi/drive_context.h"
#include "driver/core/scsi/scsi_request.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

// Takes the drive lock, executes `srb` and returns the status that completes
// the request: STATUS_SUCCESS for nearly everything (a failed command is
// reported in srb.srb_status and the sense data), STATUS_INVALID_PARAMETER for
// GET CONFIGURATION with a bad request type, STATUS_INVALID_DEVICE_REQUEST for
// unsupported request functions.
// REQUIRES: drive.lock not held by the caller; the buffers of `srb` stay valid
// until it returns.
corv::NTSTATUS execute_srb(DriveContext& drive, ScsiRequestBlock& srb);

}  // namespace ondrel
