#pragma once
// What every command of corvadelctl works with: the global options, the
// driver client (connected on first use), the settings store, and the two
// output streams. Errors go to standard error as one line each.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tray/app/client/settings_store.h"
#include "tray/app/client/zvxdapi.h"

namespace corv::cli {

struct GlobalOptions {
  std::optional<std::string> runtime_directory;  // the daemon's sockets
  std::optional<std::string> state_directory;    // the daemon's saved state (automount)
};

class CliContext {
 public:
  CliContext(GlobalOptions options, std::FILE* out, std::FILE* err);

  // The driver client, opened on the first call; nullptr after printing why
  // the daemon cannot be reached (the socket tried, the reason, what to do).
  app::Zvxdapi* driver();

  // The drive `text` names (an identifier, or a letter looked up through the
  // daemon). Nothing after printing why, with *exit_status set: kExitUsage
  // for an argument that names no drive at all, kExitFailure otherwise.
  std::optional<uint32_t> drive(std::string_view command_synopsis, std::string_view text, int* exit_status);
  app::SettingsStore settings() const;
  const GlobalOptions& options() const { return options_; }

  // One line to standard output, or to standard error; "error" may carry a
  // second line after a "\n".
  void print(std::string_view line);
  void error(std::string_view text);
  // A usage problem of `command_synopsis`: prints it with the synopsis and
  // answers kExitUsage.
  int usage_error(std::string_view command_synopsis, std::string_view problem);

  std::FILE* out() const { return out_; }
  std::FILE* err() const { return err_; }

 private:
  GlobalOptions options_;
  std::FILE* out_;
  std::FILE* err_;
  app::Zvxdapi driver_;
  bool open_tried_ = false;
};

}  // namespace corv::cli
