#pragma once
// Answers of the daemon to a control request whose change took effect but
// could not be saved to its state folder. Only these requests use these
// three status values, so each means "in effect, not saved":
//   0xC000007F  the state folder is full (no space, or the quota is used up)
//   0xC00000A2  the state folder is read-only
//   0xC00000E9  the state folder could not be written (any other error)
// The daemon's log names the file and the error.
#include <cstdint>
#include <optional>
#include <string>

namespace corv::app {

inline constexpr uint32_t kStatusSaveDiskFull = 0xC000007F;
inline constexpr uint32_t kStatusSaveReadOnly = 0xC00000A2;
inline constexpr uint32_t kStatusSaveFailed = 0xC00000E9;

// The line for one of the three statuses; nothing for any other status.
std::optional<std::string> save_failure_reason(uint32_t status);

}  // namespace corv::app
