// corvadelctl unmount ID | --all: empties one drive or every drive.
#include "tray/app/flows/menu_actions.h"
#include "tray/app/terminal_texts.h"
#include "tray/cli/cli_context.h"
#include "tray/cli/command_table.h"
#include "tray/cli/drive_argument.h"

namespace corv::cli {
namespace {

constexpr std::string_view kSynopsis = "unmount ID | unmount --all";

int run(CliContext& context, const Arguments& args) {
  if (args.size() != 1) return context.usage_error(kSynopsis, "unmount takes a drive identifier or --all");
  const bool all = args[0] == "--all";
  std::optional<uint32_t> drive_id;
  if (!all) {
    drive_id = parse_drive_argument(args[0]);
    if (!drive_id) return context.usage_error(kSynopsis, "'" + args[0] + "' is not a drive identifier");
  }
  app::Zvxdapi* driver = context.driver();
  if (driver == nullptr) return kExitFailure;
  if (all) {
    if (app::unmount_all_from_menu(*driver)) return kExitSuccess;
    context.error(app::terminal_texts::kUnmountAllFailed);
    return kExitFailure;
  }
  if (app::unmount_from_menu(*driver, *drive_id)) return kExitSuccess;
  context.error(app::terminal_texts::unmount_failed(*drive_id));
  return kExitFailure;
}

const CommandRegistration kRegistration({
    "unmount",
    kSynopsis,
    "empty a virtual drive, or all of them",
    "Unmounts the image of the drive ID (an empty drive stays empty), or with\n"
    "--all of every drive the driver lists. With --all and no drive at all, or\n"
    "when a drive refuses, the command fails.",
    run,
});

}  // namespace
}  // namespace corv::cli
