// corvadelctl mount ID IMAGE: the drive menu's mount flow for a given file.
#include <unistd.h>

#include <optional>

#include "tray/app/flows/mount_flow.h"
#include "tray/app/flows/reader_uif_mount_steps.h"
#include "tray/app/terminal_texts.h"
#include "tray/app/texts.h"
#include "tray/cli/image_commands/command_line.h"
#include "tray/cli/cli_context.h"
#include "tray/cli/command_table.h"
#include "tray/cli/drive_argument.h"
#include "tray/cli/terminal_mount_ui.h"
#include "tray/cli/terminal_password.h"

namespace corv::cli {
namespace {

// The synopsis that each usage error of this command prints below its problem line.
constexpr std::string_view kSynopsis = "mount [--password-file FILE] ID|X: IMAGE";

// The daemon opens the image itself, from its own working folder: a relative
// path is made absolute against ours.
std::optional<std::string> absolute_path(const std::string& path) {
  // An empty path is not absolute, so it becomes the working folder followed by "/".
  if (!path.empty() && path[0] == '/') return path;
  char folder[4096];
  // getcwd returns null when it fails, for example when the folder's name does not fit in the 4096
  // bytes. The command then stops with a usage error rather than sending a cut-off path.
  if (::getcwd(folder, sizeof folder) == nullptr) return std::nullopt;
  // For example, in /home/u the name "disc.iso" becomes "/home/u/disc.iso", and "../x.iso" becomes
  // "/home/u/../x.iso" with the ".." left in place.
  return std::string(folder) + "/" + path;
}

int run(CliContext& context, const Arguments& args) {
  const ParsedArguments parsed = parse_argument_list(args, {}, {"--password-file"});
  if (parsed.problem) return context.usage_error(kSynopsis, *parsed.problem);
  const std::optional<std::string> password_file = parsed.value("--password-file");
  const std::vector<std::string>& positional = parsed.positional;
  if (positional.size() != 2) return context.usage_error(kSynopsis, "mount takes a drive and an image");
  // Only the form of the argument is checked here. A letter is looked up later by context.drive,
  // so malformed text fails before the driver is obtained.
  if (!is_drive_letter_argument(positional[0]) && !parse_drive_argument(positional[0])) {
    return context.usage_error(kSynopsis,
                               "'" + positional[0] + "' is neither a drive identifier nor a drive letter");
  }
  const std::optional<std::string> image = absolute_path(positional[1]);
  if (!image) return context.usage_error(kSynopsis, "the current folder cannot be determined");

  // The password file is read before the driver is obtained, so an unreadable file fails without
  // any drive being touched. A password that was read is moved into the terminal UI, which offers
  // it to the flow.
  std::optional<std::string> file_password;
  if (password_file) {
    file_password = read_password_file(*password_file);
    if (!file_password) {
      context.error(app::terminal_texts::kPasswordFileUnreadable);
      return kExitFailure;
    }
  }
  app::Zvxdapi* driver = context.driver();
  if (driver == nullptr) return kExitFailure;
  // context.drive may set status when it cannot name a drive, for example to a usage status for a
  // bad argument. If it leaves status alone, the command fails with kExitFailure.
  int status = kExitFailure;
  const std::optional<uint32_t> drive_id = context.drive(kSynopsis, positional[0], &status);
  if (!drive_id) return status;
  const app::SettingsStore settings = context.settings();
  app::ReaderUifMountSteps uif;
  TerminalMountUi ui(context.err(), std::move(file_password));
  // The same flow as the tray menu's "Mount ...", with the terminal UI answering the password
  // question and the settings giving autoverify.
  const app::MountOutcome outcome = app::mount_from_menu({*driver, settings, uif, ui}, *drive_id, *image);
  // Only a failed UIF open that followed a rejected password gets the two extra lines. Other
  // failures return with whatever the flow reported.
  if (outcome == app::MountOutcome::kUifOpenFailed && ui.password_was_wrong()) {
    // The menu's flow ends here without a message; a terminal says why.
    context.error(std::string(app::texts::kMountFailed) + "\n" + std::string(app::terminal_texts::kWrongPassword));
  }
  // Every outcome other than kMounted is a failure exit.
  return outcome == app::MountOutcome::kMounted ? kExitSuccess : kExitFailure;
}

const CommandRegistration kRegistration({
    "mount",
    kSynopsis,
    "mount an image into a virtual drive",
    "Mounts IMAGE into the drive ID, or into the drive with the letter X, the way\n"
    "the tray menu's \"Mount ...\" does: the drive is emptied first; a UIF image is\n"
    "checked (version, and its digest when autoverify is on) and asks for its\n"
    "password when it is protected; CUE, CCD, MDS and NRG files are mounted with\n"
    "their track tables; anything else as a plain image. A failed mount leaves the\n"
    "drive empty and says why on a second line.\n"
    "\n"
    "  --password-file FILE  take the password of a protected UIF image from the\n"
    "                        first line of FILE instead of asking on the terminal\n"
    "                        (a password is never taken from the command line)",
    run,
});

}  // namespace
}  // namespace corv::cli
