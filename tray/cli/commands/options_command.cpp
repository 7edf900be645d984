// corvadelctl options [automount|autoverify [on|off]]: the tray menu's options.
#include "tray/app/terminal_texts.h"
#include "tray/app/texts.h"
#include "tray/cli/cli_context.h"
#include "tray/cli/command_table.h"
#include "tray/cli/image_commands/command_line.h"

namespace corv::cli {
namespace {

constexpr std::string_view kSynopsis = "options [automount|autoverify [on|off]]";

// One row per option: its word on the command line, the caption the tray menu shows, and the
// SettingsStore members that read and store it. These members are called through member pointers
// on the store the context returns.
struct Option {
  std::string_view argument;
  std::string_view caption;
  bool (app::SettingsStore::*read)() const;
  bool (app::SettingsStore::*write)(bool) const;
};
// Without arguments, the options are printed in the order of this table.
constexpr Option kOptions[] = {
    {"automount", app::texts::kMenuAutomount, &app::SettingsStore::read_automount,
     &app::SettingsStore::write_automount},
    {"autoverify", app::texts::kMenuAutoverify, &app::SettingsStore::read_autoverify,
     &app::SettingsStore::write_autoverify},
};

int run(CliContext& context, const Arguments& arguments) {
  const ParsedArguments parsed = parse_argument_list(arguments, {}, {});
  if (parsed.problem) return context.usage_error(kSynopsis, *parsed.problem);
  const std::vector<std::string>& args = parsed.positional;
  // At most a name and an on/off word, so "options automount on x" is refused.
  if (args.size() > 2) return context.usage_error(kSynopsis, "too many arguments");
  const app::SettingsStore settings = context.settings();
  if (args.empty()) {
    for (const Option& option : kOptions) {
      context.print(app::terminal_texts::option_line(option.caption, (settings.*option.read)()));
    }
    return kExitSuccess;
  }
  // The loop keeps the last row that matches; because the names differ, at most one row ever
  // matches.
  const Option* option = nullptr;
  for (const Option& candidate : kOptions) {
    if (args[0] == candidate.argument) option = &candidate;
  }
  if (option == nullptr) return context.usage_error(kSynopsis, "'" + args[0] + "' is not an option");
  // With only a name, that one option is printed in the same line format as the full listing.
  if (args.size() == 1) {
    context.print(app::terminal_texts::option_line(option->caption, (settings.*option->read)()));
    return kExitSuccess;
  }
  // Only the exact on and off texts are accepted; any other word, even one differing only in case,
  // is a usage error.
  if (args[1] != app::terminal_texts::kOptionOn && args[1] != app::terminal_texts::kOptionOff) {
    return context.usage_error(kSynopsis, "an option is set on or off");
  }
  // write returns false when the value was not stored. That is reported as a plain failure, not a
  // usage error.
  if (!(settings.*option->write)(args[1] == app::terminal_texts::kOptionOn)) {
    context.error(app::terminal_texts::kOptionNotStored);
    return kExitFailure;
  }
  return kExitSuccess;
}

const CommandRegistration kRegistration({
    "options",
    kSynopsis,
    "show or set the automount and autoverify options",
    "Without arguments prints both options; with an option's name prints that\n"
    "one; with on or off stores it.\n"
    "  automount   the daemon mounts the saved images again when it starts (kept\n"
    "              in the daemon's state, see --state-dir)\n"
    "  autoverify  UIF images are verified before they are mounted (kept in\n"
    "              $XDG_CONFIG_HOME/Corvadel)\n"
    "Both are on unless they were set off.",
    run,
});

}  // namespace
}  // namespace corv::cli
