#pragma once
// The steps of a drive's end that the bus's and the drive's Plug and Play
// handling share.
#include "driver/core/bus/bus_context.h"

namespace ondrel {

// Unlinks the drive from a bus that goes away: takes it out of the bus's list
// and slot table, clears its parent and sets its reported-missing flag; the
// platform removes it later. REQUIRES: bus.lock held.
void unlink_drive_locked(BusContext& bus, DriveRecord& drive);

// Takes the drive out of the bus's list and, when it still holds its slot,
// out of the slot table, deleting its device map keys and saved values with
// it. A drive whose slot was already taken over by a newer drive leaves both
// to that drive. REQUIRES: bus.lock held.
void take_drive_out_of_bus_locked(BusContext& bus, DriveRecord& drive);

// Frees the drive's command state (cancels its queued requests, releases its
// image) and deletes its device. REQUIRES: no bus lock or drive lock held.
void free_drive(DriveRecord& drive);

}  // namespace ondrel
