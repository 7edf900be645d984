/*
 * Checks the order in which resolve_runtime_directory picks its directory. A non-empty
 * ONDREL_RUNTIME_DIR is returned as it is. Otherwise XDG_RUNTIME_DIR is used with "/ondrel"
 * appended, and an empty own value counts as unset. A relative XDG value such as "run/user", or no
 * value at all, gives "/run/ondrel".
 */
#include "shared/folders/runtime_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace corv::host {
namespace {

TEST(RuntimeDirectory, ResolutionOrder) {
  struct Case {
    const char* own;
    const char* xdg;
    const char* expected;
  } cases[] = {
      {"/tmp/r", "/run/user/5", "/tmp/r"},
      {nullptr, "/run/user/5", "/run/user/5/ondrel"},
      {"", "/run/user/5", "/run/user/5/ondrel"},
      {nullptr, "run/user", "/run/ondrel"},
      {nullptr, nullptr, "/run/ondrel"},
  };
  // Saved so the last two lines can restore both variables, or leave them unset, for later tests
  // in the same process.
  std::optional<std::string> saved_own, saved_xdg;
  if (const char* v = std::getenv("ONDREL_RUNTIME_DIR")) saved_own = v;
  if (const char* v = std::getenv("XDG_RUNTIME_DIR")) saved_xdg = v;
  auto put = [](const char* name, const char* value) {
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    put("ONDREL_RUNTIME_DIR", c.own);
    put("XDG_RUNTIME_DIR", c.xdg);
    EXPECT_EQ(resolve_runtime_directory(), c.expected);
  }
  put("ONDREL_RUNTIME_DIR", saved_own ? saved_own->c_str() : nullptr);
  put("XDG_RUNTIME_DIR", saved_xdg ? saved_xdg->c_str() : nullptr);
}

}  // namespace
}  // namespace corv::host
