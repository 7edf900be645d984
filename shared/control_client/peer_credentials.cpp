/*
 * Reads the peer's uid and gid off a Unix-domain socket with SO_PEERCRED and decides whether a
 * client should send requests to the listener it reached. A peer running as root or as the
 * caller's effective user is accepted at once. Otherwise the socket file's type, owner,
 * other-write bit and group are checked against the peer and the caller's groups.
 */
#include "shared/control_client/peer_credentials.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace corv::host {
namespace {

bool caller_has_group(gid_t gid) {
  if (gid == ::getegid()) return true;
  // A size of 0 makes getgroups return only the count; the loop then uses what the second call
  // returns, which may differ.
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[std::size_t(i)] == gid) return true;
  }
  return false;
}

}  // namespace

std::optional<PeerCredentials> peer_credentials(int fd) {
  struct ucred credentials;
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
    return std::nullopt;
  }
  return PeerCredentials{credentials.uid, credentials.gid};
}

bool trusted_daemon(int fd, const std::string& socket_path) {
  const std::optional<PeerCredentials> daemon = peer_credentials(fd);
  if (!daemon) return false;
  if (daemon->uid == 0 || daemon->uid == ::geteuid()) return true;
  struct stat st;
  // lstat does not follow a symlink at the path, so a link there fails the S_ISSOCK test.
  if (::lstat(socket_path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  return st.st_uid == daemon->uid && (st.st_mode & S_IWOTH) == 0 && caller_has_group(st.st_gid);
}

}  // namespace corv::host
