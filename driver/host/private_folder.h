#pragma once
// The daemon's own folders (the runtime folder with its sockets, the state
// folder with the saved drives) must be its own: anyone who can replace an
// entry in them can stand in for the daemon or change what it mounts at the
// next start. A folder is accepted when it is a real folder (not a symbolic
// link), owned by the daemon's effective user, and writable by nobody else
// (no group or other write bit). Folders made here get mode 0700.
#include <string>

namespace corv::host {

// Makes `path` and its missing parents (mode 0700), then checks `path` itself
// as above. False with *message naming the folder and the reason.
bool prepare_private_folder(const std::string& path, std::string* message);

// Only the check; false with *message when `path` is missing or not private.
bool check_private_folder(const std::string& path, std::string* message);

}  // namespace corv::host
