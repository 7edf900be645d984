#pragma once
// Answers of the daemon to a control request whose change took effect but
// could not be saved to its state folder. Only these requests use these
// three status values, so each means "in effect, not saved":
//   STATUS_DISK_FULL              the state folder is full (no space, or the quota is used up)
//   STATUS_MEDIA_WRITE_PROTECTED  the state folder is read-only
//   STATUS_UNEXPECTED_IO_ERROR    the state folder could not be written (any other error)
// The daemon's log names the file and the error.
#include <cstdint>
#include <optional>
#include <string>

#include "shared/records/ntstatus.h"

namespace corv::app {

inline constexpr uint32_t kStatusSaveDiskFull = STATUS_DISK_FULL;
inline constexpr uint32_t kStatusSaveReadOnly = STATUS_MEDIA_WRITE_PROTECTED;
inline constexpr uint32_t kStatusSaveFailed = STATUS_UNEXPECTED_IO_ERROR;

// The line for one of the three statuses; nothing for any other status.
std::optional<std::string> save_failure_reason(uint32_t status);

}  // namespace corv::app
