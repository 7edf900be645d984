#pragma once
// Where the daemon keeps what survives a restart (the persistent registry
// hive): $ONDREL_STATE_DIR, else $XDG_STATE_HOME/ondrel, else
// ~/.local/state/ondrel. Empty or relative XDG variables are ignored, as the
// XDG base directory rules say. The daemon's --state-dir overrides all of it.
#include <string>

namespace corv::platform {

std::string resolve_state_directory();

// The persistent hive's folder inside a state directory.
std::string registry_folder(const std::string& state_directory);

}  // namespace corv::platform
