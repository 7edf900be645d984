/*
 * Holds what every command shares: the global options, the two output streams and a driver client
 * that is opened lazily on the first driver() call. drive() turns an argument into a drive
 * identifier, and asks the daemon only when the argument is a letter. Every failure is reported
 * through error() or usage_error(), which write whole lines to standard error and flush them.
 */
#include "tray/cli/cli_context.h"

#include "tray/app/reasons/daemon_unreachable.h"
#include "tray/cli/drive_argument.h"
#include "tray/cli/command_table.h"
#include "tray/cli/program_name.h"

namespace corv::cli {

CliContext::CliContext(GlobalOptions options, std::FILE* out, std::FILE* err)
    : options_(std::move(options)), out_(out), err_(err) {}

app::Zvxdapi* CliContext::driver() {
  // The flag makes the connection attempt happen once: later calls return the same open client, or
  // nullptr without printing the reason again.
  if (!open_tried_) {
    open_tried_ = true;
    const bool opened =
        options_.runtime_directory ? driver_.open_driver(*options_.runtime_directory) : driver_.open_driver();
    if (!opened) error(app::daemon_unreachable_text(driver_.socket_tried(), driver_.open_error()));
  }
  // The result comes from is_open() rather than from `opened`, so a repeat call after a failed
  // open still answers nullptr.
  return driver_.is_open() ? &driver_ : nullptr;
}

std::optional<uint32_t> CliContext::drive(std::string_view command_synopsis, std::string_view text,
                                          int* exit_status) {
  // An identifier is parsed without the daemon, so it resolves even when the daemon cannot be
  // reached; only a letter needs driver().
  if (!is_drive_letter_argument(text)) {
    if (const std::optional<uint32_t> id = parse_drive_argument(text)) return id;
    *exit_status = usage_error(command_synopsis, "'" + std::string(text) +
                                                     "' is neither a drive identifier nor a drive letter");
    return std::nullopt;
  }
  app::Zvxdapi* client = driver();
  if (client == nullptr) {
    *exit_status = kExitFailure;
    return std::nullopt;
  }
  const DriveLookup lookup = resolve_drive_argument(*client, text);
  if (lookup.drive_id) return lookup.drive_id;
  if (lookup.usage) {
    *exit_status = usage_error(command_synopsis, lookup.problem);
  } else {
    error(lookup.problem);
    *exit_status = kExitFailure;
  }
  return std::nullopt;
}

app::SettingsStore CliContext::settings() const {
  app::SettingsLocations locations = app::default_settings_locations();
  // Only the daemon's state directory follows the state_directory option; every other location
  // keeps its default.
  if (options_.state_directory) locations.daemon_state_directory = *options_.state_directory;
  return app::SettingsStore(std::move(locations));
}

void CliContext::print(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
  // Each line is flushed at once, so it appears in order with the lines written to standard error.
  std::fflush(out_);
}

void CliContext::error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), err_);
  std::fputc('\n', err_);
  std::fflush(err_);
}

int CliContext::usage_error(std::string_view command_synopsis, std::string_view problem) {
  error(std::string(kProgramName) + ": " + std::string(problem));
  error("usage: " + std::string(kProgramName) + " " + std::string(command_synopsis));
  return kExitUsage;
}

}  // namespace corv::cli
