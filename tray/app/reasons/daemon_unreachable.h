#pragma once
// The message shown when the daemon's control socket cannot be reached, in
// the words of a Linux user: the socket tried, why it failed (no socket
// there, nothing listening, access refused by the socket's mode, a listener
// that is not the daemon of this user or of root), and what to do. The tray
// program's error box and corvadelctl show the same text.
#include <string>

namespace corv::app {

// `error`: the errno of the connection attempt (ENOENT, ECONNREFUSED, EACCES,
// EPERM for a listener whose credentials do not match, anything else).
std::string daemon_unreachable_text(const std::string& socket_path, int error);

}  // namespace corv::app
