#pragma once
// What a drive keeps across restarts and how the platform finds it: its saved
// values under the driver's parameters key ("%d" drive record and
// "%d_Properties" properties record, slot in decimal), and its drive letter
// through the platform's mount manager.
//
// A record that cannot be written (a full or read-only state folder, a value
// file that cannot be replaced) is logged with the value, the file and the
// reason, and the save returns the status the request that made the change
// reports (save_failure_status). The change itself stays in effect. After
// such a failure, the next save that succeeds writes every present drive's
// records again and deletes those of slots no present drive holds, so the
// saved state never mixes old and new records of different drives. A letter
// change whose letter the mount manager could not keep is reported the same
// way (change_drive_letter).
#include <cstdint>

#include "shared/records/ntstatus.h"

namespace ondrel {

struct DriveRecord;
using corv::NTSTATUS;

// The status a request answers when its change took effect but could not be
// saved: STATUS_DISK_FULL (ENOSPC, EDQUOT), STATUS_MEDIA_WRITE_PROTECTED
// (EROFS), STATUS_UNEXPECTED_IO_ERROR (any other errno). `error` is the errno
// of the failed write, 0 when unknown (then `registry_status` decides).
NTSTATUS save_failure_status(NTSTATUS registry_status, int error);

// Writes the drive record "%d" for the drive's slot from its current image:
// path form, table form (an image mounted from a TRACK_TABLE) or empty. Takes
// the drive lock while the record is built, then writes without locks.
// Called after every mount and unmount.
// REQUIRES: the drive lock is not held by the caller.
NTSTATUS save_drive_record(DriveRecord& drive);

// Writes the properties record "%d_Properties" (the DVD region state). Takes
// the drive lock to read the state.
// REQUIRES: the drive lock is not held by the caller. (SEND KEY, which runs
// under the drive lock, saves through DriveContext::save_properties.)
NTSTATUS save_properties(DriveRecord& drive);

// The number n of the CD-ROM device "\Device\CdRom<n>" that sits on the
// drive's stack; false when none is found (also on the old platform and while
// the system counts no CD-ROM devices).
bool find_cdrom_number(DriveRecord& drive, uint32_t* number);

// The drive's letter 'A'..'Z' as the mount manager knows it, else 0.
char get_drive_letter(DriveRecord& drive);

// Gives the drive the letter `letter` ('a'..'z' are upper-cased; 0 removes the
// letter): deletes the current letter's mount point, then creates the new one.
// Succeeds at once when the letter is the current one. Returns the status of
// the last mount manager request; STATUS_INVALID_PARAMETER when the drive's
// CD-ROM device cannot be found. A change made whose letter the mount manager
// could not save is logged and answered with save_failure_status; the new
// letter stays. The letter value itself is checked by the
// caller.
NTSTATUS change_drive_letter(DriveRecord& drive, char letter);

}  // namespace ondrel
