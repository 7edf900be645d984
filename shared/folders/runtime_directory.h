#pragma once
// Where the daemon's control sockets live: $ONDREL_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/ondrel, else /run/ondrel. An empty or relative
// XDG_RUNTIME_DIR is ignored, as the XDG base directory rules say.
#include <string>

namespace corv::host {

std::string resolve_runtime_directory();

}  // namespace corv::host
