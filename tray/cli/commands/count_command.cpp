// corvadelctl count N: how many virtual drives the driver presents.
#include "tray/app/flows/drive_count_dialog.h"
#include "tray/app/reasons/save_failure.h"
#include "tray/app/terminal_texts.h"
#include "tray/cli/image_commands/command_line.h"
#include "tray/cli/cli_context.h"
#include "tray/cli/command_table.h"

namespace corv::cli {
namespace {

constexpr std::string_view kSynopsis = "count N";

// The count is checked before driver() is called, so a bad number is a usage error even when the
// daemon is down.
int run(CliContext& context, const Arguments& arguments) {
  const ParsedArguments parsed = parse_argument_list(arguments, {}, {});
  if (parsed.problem) return context.usage_error(kSynopsis, *parsed.problem);
  const std::vector<std::string>& args = parsed.positional;
  if (args.size() != 1) return context.usage_error(kSynopsis, "count takes one number");
  const std::string& text = args[0];
  // The checks run in order, and std::stoul is reached only for one or two digits, so it cannot
  // throw. An empty string or "123" is refused before stoul runs, and "16" passes the digit checks
  // but fails the bound.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(text) > app::kMaxDialogDriveCount) {
    return context.usage_error(kSynopsis, "the drive count is a number from 0 to 15");
  }
  const uint32_t requested = static_cast<uint32_t>(std::stoul(text));
  app::Zvxdapi* driver = context.driver();
  if (driver == nullptr) return kExitFailure;
  // set_drive_count writes back the count the driver ended up with, so a copy is passed and
  // compared with the request afterwards.
  uint32_t count = requested;
  if (!driver->set_drive_count(&count)) {
    context.error(app::terminal_texts::drive_count_refused(requested));
    // A second line is printed only when save_failure_reason finds one in the driver's last
    // status.
    if (std::optional<std::string> unsaved = app::save_failure_reason(driver->last_status())) context.error(*unsaved);
    return kExitFailure;
  }
  // Success from the driver is not enough: asking for 8 and ending up with 6 still exits with
  // kExitFailure.
  if (count != requested) {
    context.error(app::terminal_texts::drive_count_differs(count, requested));
    return kExitFailure;
  }
  return kExitSuccess;
}

const CommandRegistration kRegistration({
    "count",
    kSynopsis,
    "set the number of virtual drives (0 to 15)",
    "Asks the driver to present N virtual drives, 0 (none) to 15. New drives get\n"
    "new identifiers; fewer drives remove those in the highest slots. Fails when\n"
    "the driver refuses or ends up with another number of drives.",
    run,
});

}  // namespace
}  // namespace corv::cli
