#pragma once
// The daemon's --socket-group mode, for a daemon that serves the drives of a
// machine to several users: the control sockets get mode 0660 and the group,
// the runtime folder mode 0750 and the group (so members can reach the
// sockets, and still nobody but the daemon can add or replace an entry), and
// the peer check accepts, besides root and the daemon's own user, a peer
// whose group is the socket group or whose user is a member of it (its
// primary group or a supplementary one, as the group database says now).
// Without the option everything stays owner only.
#include <sys/types.h>

#include <optional>
#include <string>

namespace corv::host {

struct SocketGroup {
  gid_t gid = 0;
  std::string name;
};

// The group named `name` (a group name, or a number that names an existing
// group); nullopt with *message when there is none.
std::optional<SocketGroup> find_socket_group(const std::string& name, std::string* message);

// Whether the peer (SO_PEERCRED's uid and gid) may use the control sockets:
// root, the daemon's effective user, or, with a socket group, a member of it.
bool peer_allowed(uid_t uid, gid_t gid, const std::optional<SocketGroup>& group);

// Gives the entry at `path` (owned by the daemon) the group and `mode`,
// without following a symbolic link; false with *message.
bool share_with_group(const std::string& path, const SocketGroup& group, mode_t mode, std::string* message);

}  // namespace corv::host
