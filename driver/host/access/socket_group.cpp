/*
 * Resolves the socket group and applies it. find_socket_group resolves the group once, and
 * peer_allowed and share_with_group take its result. peer_allowed reads the password and group
 * databases at call time, so a membership change counts for later peers.
 */
#include "driver/host/access/socket_group.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace corv::host {
namespace {

// The user's name, for getgrouplist; nullopt for a uid without an entry.
std::optional<std::string> user_name(uid_t uid, gid_t* primary) {
  // A passwd entry that does not fit in 16 KiB makes getpwuid_r fail, which gives nullopt as for a
  // missing user.
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return std::nullopt;
  *primary = entry.pw_gid;
  return std::string(entry.pw_name);
}

}  // namespace

std::optional<SocketGroup> find_socket_group(const std::string& name, std::string* message) {
  std::vector<char> buffer(65536);
  group entry;
  group* found = nullptr;
  int error = ::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
  // A name of digits only is tried as a group number when no group has that name; fewer than 10
  // digits keeps stoul within 32 bits. For example, "100" finds gid 100.
  if (found == nullptr && !name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
      name.size() < 10) {
    error = ::getgrgid_r(gid_t(std::stoul(name)), &entry, buffer.data(), buffer.size(), &found);
  }
  if (found == nullptr) {
    *message = "there is no group '" + name + "'" + (error != 0 ? std::string(": ") + std::strerror(error) : "");
    return std::nullopt;
  }
  return SocketGroup{entry.gr_gid, entry.gr_name};
}

bool peer_allowed(uid_t uid, gid_t gid, const std::optional<SocketGroup>& group) {
  // Root and the daemon's own effective user always pass, with or without a socket group.
  if (uid == 0 || uid == ::geteuid()) return true;
  if (!group) return false;
  if (gid == group->gid) return true;
  gid_t primary = 0;
  const std::optional<std::string> name = user_name(uid, &primary);
  if (!name) return false;
  // getgrouplist returns -1 when the array is too small and sets count to the number needed. The
  // loop grows the array to that size and retries, for example from 64 slots to 80 for 80 groups.
  // It gives up when count did not grow or exceeds 65536.
  int count = 64;
  std::vector<gid_t> groups(64);
  while (::getgrouplist(name->c_str(), primary, groups.data(), &count) < 0) {
    if (count <= int(groups.size()) || count > 65536) return false;
    groups.resize(std::size_t(count));
  }
  // On success, count holds the number of groups stored, which can be fewer than the array's size.
  groups.resize(std::size_t(count));
  for (gid_t each : groups) {
    if (each == group->gid) return true;
  }
  return false;
}

bool share_with_group(const std::string& path, const SocketGroup& group, mode_t mode, std::string* message) {
  if (::fchownat(AT_FDCWD, path.c_str(), uid_t(-1), group.gid, AT_SYMLINK_NOFOLLOW) != 0) {
    *message = "cannot give " + path + " the group " + group.name + ": " + std::strerror(errno);
    return false;
  }
  // fchmodat cannot refuse to follow a link on Linux; the entry was checked or
  // made by the daemon in its own folder, which nobody else may write to.
  if (::fchmodat(AT_FDCWD, path.c_str(), mode, 0) != 0) {
    *message = "cannot set the mode of " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace corv::host
