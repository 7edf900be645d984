/*
 * Checks the order in which resolve_state_directory picks a folder. ONDREL_STATE_DIR is used as
 * given. Failing that, an absolute XDG_STATE_HOME plus "/ondrel" is used. Otherwise HOME plus
 * "/.local/state/ondrel" is used, where an empty value counts as unset and HOME may end in a
 * slash. ScopedEnv puts each variable back after every case.
 */
#include "shared/folders/state_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace corv::platform {
namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name passed in must outlive the object.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StateDirectory, ResolutionOrder) {
  struct Case {
    const char* own;
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/srv/ondrel", "/x/state", "/home/u", "/srv/ondrel"},
      {nullptr, "/x/state", "/home/u", "/x/state/ondrel"},
      {"", "/x/state", "/home/u", "/x/state/ondrel"},
      {nullptr, "relative/state", "/home/u", "/home/u/.local/state/ondrel"},
      {nullptr, "", "/home/u/", "/home/u/.local/state/ondrel"},
      {nullptr, nullptr, "/", "/.local/state/ondrel"},
  };
  // The three ScopedEnv objects live only for one loop pass. They restore the variables before the
  // next case starts.
  for (const Case& c : cases) {
    ScopedEnv own("ONDREL_STATE_DIR", c.own);
    ScopedEnv xdg("XDG_STATE_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(resolve_state_directory(), c.expected) << (c.own ? c.own : "-") << " " << (c.xdg ? c.xdg : "-");
  }
  // registry_folder adds "/registry" to the state folder it is given.
  EXPECT_EQ(registry_folder("/srv/ondrel"), "/srv/ondrel/registry");
}

}  // namespace
}  // namespace corv::platform
