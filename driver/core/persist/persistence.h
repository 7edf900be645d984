#pragma once
// The persistence operations the bus calls: restoring the saved drives at bus
// start, deleting a removed drive's saved values, and the drive's and the
// port's entries in the SCSI device map (volatile keys).
#include <cstdint>

#include "driver/core/scsi/rpc_state.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

struct BusContext;
struct DriveRecord;
struct DriverGlobals;
using corv::NTSTATUS;

// At bus start: creates a drive for every slot that has a drive record and,
// unless "Disable_AutoMount" is 0, mounts its saved image again; loads each
// restored drive's region state. Returns false when the parameters key could
// not be opened (the bus then creates one default drive).
bool restore_drives(BusContext& bus);

// Writes "%d" = the empty record (4 zero bytes) for the drive's slot.
NTSTATUS save_empty_drive_record(DriveRecord& drive);
// Writes "%d_Properties" from `rpc`. Takes no lock (SEND KEY calls it with the
// drive lock held).
NTSTATUS write_properties_record(DriveRecord& drive, const RpcState& rpc);
// Deletes "%d" and "%d_Properties" of the drive's slot. A deletion that fails
// is logged and counted like a failed save (drive_records.h), and its status is
// returned; the next save that succeeds deletes the values again. Writes no
// other drive's values, so it may run under the bus lock.
NTSTATUS delete_drive_values(DriveRecord& drive);

// Device map: the drive's Target and Logical Unit keys (with its INQUIRY
// data), and with `with_empty_record` also an empty drive record.
void write_target_keys(DriveRecord& drive, bool with_empty_record);
// Deletes the Logical Unit and Target keys, then the drive's saved values.
void delete_target_keys(DriveRecord& drive);
// The port's keys: "Scsi Port %u" with "Driver", its bus and initiator keys.
// Deletes whatever was there first.
void write_port_keys(BusContext& bus);
void delete_port_keys(BusContext& bus);

}  // namespace ondrel
