#pragma once
// Why a mount failed, as the line shown below the mount flow's fixed
// message: the change took effect but was not saved; the drive does not
// exist (and which drives do); the image file is missing, a folder or
// unreadable; a data file its description names is missing; it is no disc
// image of a kind this program reads; or the daemon's own refusal.
#include <cstdint>
#include <string>

#include "tray/app/client/zvxdapi.h"

namespace corv::app {

// Called right after the failed mount request (its answer's status is the
// first thing looked at); may send further requests.
std::string mount_failure_reason(Zvxdapi& driver, uint32_t drive_id, const std::string& path);

// "There is no drive N; the drives are 1, 2." (or "there are no drives").
std::string no_such_drive_reason(Zvxdapi& driver, uint32_t drive_id);

// True when `drive_id` is not a present drive (a query answered that the
// identifier is invalid).
bool drive_is_missing(Zvxdapi& driver, uint32_t drive_id);

}  // namespace corv::app
