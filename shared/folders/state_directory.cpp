/*
 * Resolves the state folder from environment variables, then from the user's home folder;
 * registry_folder only appends "/registry" to whichever folder the caller settles on.
 */
#include "shared/folders/state_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace corv::platform {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// HOME wins when set and non-empty; otherwise the password entry of the effective user, and "/"
// when neither gives a path.
std::string home_directory() {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  if (const struct passwd* entry = ::getpwuid(::geteuid())) {
    if (entry->pw_dir != nullptr) return entry->pw_dir;
  }
  return "/";
}

}  // namespace

std::string resolve_state_directory() {
  std::string own = env("ONDREL_STATE_DIR");
  if (!own.empty()) return own;
  std::string xdg = env("XDG_STATE_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/ondrel";
  std::string home = home_directory();
  // A trailing slash is dropped so the join adds exactly one: "/home/u/" gives
  // "/home/u/.local/state/ondrel", and a home of "/" gives "/.local/state/ondrel" rather than
  // starting with "//".
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return (home == "/" ? std::string() : home) + "/.local/state/ondrel";
}

std::string registry_folder(const std::string& state_directory) { return state_directory + "/registry"; }

}  // namespace corv::platform
