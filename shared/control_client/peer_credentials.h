#pragma once
// Who is at the other end of a Unix-domain socket (SO_PEERCRED), and whether
// a client may trust the listener it reached as the daemon.
#include <sys/types.h>

#include <optional>
#include <string>

namespace corv::host {

struct PeerCredentials {
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<PeerCredentials> peer_credentials(int fd);

// Whether the listener on `fd`, reached at `socket_path`, is a daemon the
// caller may send requests (a mount record may carry a password) to: one
// running as root or as the caller's effective user, or, for a daemon that
// shares its sockets with a group (ondrel --socket-group), the user that owns
// the socket file when that file is a socket, is not writable by others, and
// its group is one of the caller's groups. Anyone else listening there (a
// stale path taken over by another user) is refused.
bool trusted_daemon(int fd, const std::string& socket_path);

}  // namespace corv::host
