// corvadelctl unmount ID | --all: empties one drive or every drive.
#include "tray/app/flows/menu_actions.h"
#include "tray/app/reasons/mount_failure_reason.h"
#include "tray/app/reasons/save_failure.h"
#include "tray/app/terminal_texts.h"
#include "tray/cli/image_commands/command_line.h"
#include "tray/cli/cli_context.h"
#include "tray/cli/command_table.h"
#include "tray/cli/drive_argument.h"

namespace corv::cli {
namespace {

constexpr std::string_view kSynopsis = "unmount ID|X: | unmount --all";

int run(CliContext& context, const Arguments& args) {
  const ParsedArguments parsed = parse_argument_list(args, {"--all"}, {});
  if (parsed.problem) return context.usage_error(kSynopsis, *parsed.problem);
  const bool all = parsed.has("--all");
  // Either --all or exactly one drive. "unmount --all E:" gives true != false, "unmount" gives
  // false != true, and "unmount 3 4" has more than one positional; all three are refused.
  if (all != parsed.positional.empty() || parsed.positional.size() > 1) {
    return context.usage_error(kSynopsis, "unmount takes a drive or --all");
  }
  // The drive text is checked for form before the driver is obtained, so a bad argument is a usage
  // error without any driver contact.
  if (!all && !is_drive_letter_argument(parsed.positional[0]) && !parse_drive_argument(parsed.positional[0])) {
    return context.usage_error(kSynopsis, "'" + parsed.positional[0] +
                                              "' is neither a drive identifier nor a drive letter");
  }
  app::Zvxdapi* driver = context.driver();
  if (driver == nullptr) return kExitFailure;
  if (all) {
    // When unmounting all fails, a second line is added only if the driver's last status describes
    // a save failure.
    if (app::unmount_all_from_menu(*driver)) return kExitSuccess;
    context.error(app::terminal_texts::kUnmountAllFailed);
    if (std::optional<std::string> unsaved = app::save_failure_reason(driver->last_status())) context.error(*unsaved);
    return kExitFailure;
  }
  int status = kExitFailure;
  const std::optional<uint32_t> drive_id = context.drive(kSynopsis, parsed.positional[0], &status);
  if (!drive_id) return status;
  // When the unmount fails, the reasons are tried in this order: a save failure from the driver's
  // last status, then a drive that does not exist. If neither applies, only the first line is
  // printed.
  if (app::unmount_from_menu(*driver, *drive_id)) return kExitSuccess;
  context.error(app::terminal_texts::unmount_failed(*drive_id));
  if (std::optional<std::string> unsaved = app::save_failure_reason(driver->last_status())) {
    context.error(*unsaved);
  } else if (app::drive_is_missing(*driver, *drive_id)) {
    context.error(app::no_such_drive_reason(*driver, *drive_id));
  }
  return kExitFailure;
}

const CommandRegistration kRegistration({
    "unmount",
    kSynopsis,
    "empty a virtual drive, or all of them",
    "Unmounts the image of the drive ID, or of the drive with the letter X (an\n"
    "empty drive stays empty), or with --all of every drive the driver lists. With\n"
    "--all and no drive at all, or when a drive refuses, the command fails.",
    run,
});

}  // namespace
}  // namespace corv::cli
