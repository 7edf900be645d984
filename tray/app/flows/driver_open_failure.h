#pragma once
// The message the tray program shows (caption "ERROR", no owner window) when
// the driver's control device cannot be opened at start, before it ends, in
// the platform's original words. On Linux the program shows
// daemon_unreachable_text (tray/app/reasons/daemon_unreachable.h) instead,
// which names the socket, the reason and how to start the daemon.
// The text depends on the platform's major version: below 6 the driver is
// said to be missing, from 6 on the program is said to lack the rights.
#include <cstdint>
#include <string_view>

namespace corv::app {

// The platform version this system reports to its programs (the same as the
// daemon's kernel stand-in), so the tray program takes the second text.
inline constexpr uint32_t kPlatformMajorVersion = 10;
inline constexpr uint32_t kFirstVersionAskingForRights = 6;

std::string_view driver_open_failure_text(uint32_t major_version = kPlatformMajorVersion);

}  // namespace corv::app
