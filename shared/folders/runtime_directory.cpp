/*
 * Picks the control socket folder from two environment variables in priority order, then a fixed
 * fallback path.
 */
#include "shared/folders/runtime_directory.h"

#include <cstdlib>

namespace corv::host {

std::string resolve_runtime_directory() {
  const char* own = std::getenv("ONDREL_RUNTIME_DIR");
  // ONDREL_RUNTIME_DIR is taken as given, even when relative.
  if (own != nullptr && own[0] != '\0') return own;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/ondrel";
  return "/run/ondrel";
}

}  // namespace corv::host
