/*
 * Creates and vets folders meant for the daemon's effective user alone: prepare_private_folder
 * makes each missing level of a path, then hands the final path to check_private_folder, whose
 * verdict is the result.
 */
#include "driver/host/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corv::host {

bool check_private_folder(const std::string& path, std::string* message) {
  struct stat st;
  // lstat, so a link at the name is seen as a link and refused rather than followed.
  if (::lstat(path.c_str(), &st) != 0) {
    *message = "cannot use the folder " + path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    *message = "refusing the folder " + path + ": it is a symbolic link";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *message = "cannot use the folder " + path + ": it exists and is not a folder";
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    *message = "refusing the folder " + path + ": it belongs to user " + std::to_string(st.st_uid) +
               ", not to the daemon's user " + std::to_string(::geteuid());
    return false;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    // Only permission bits are shown, e.g. mode 040775 prints as 0775.
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    *message = "refusing the folder " + path + ": other users may write to it (mode " + mode +
               "; make it 0700)";
    return false;
  }
  return true;
}

bool prepare_private_folder(const std::string& path, std::string* message) {
  if (path.empty()) {
    *message = "no folder given";
    return false;
  }
  // Searching from index 1 keeps a leading slash from ending the first prefix; e.g. /a/b makes /a,
  // then the npos prefix, the whole path /a/b.
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string prefix = path.substr(0, at);
    // An existing level is not an error; only the final path is checked for ownership and mode.
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      *message = "cannot make the folder " + prefix + ": " + std::strerror(errno);
      return false;
    }
    if (at == std::string::npos) break;
  }
  return check_private_folder(path, message);
}

}  // namespace corv::host
