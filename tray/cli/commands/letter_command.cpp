// corvadelctl letter ID X|none: the drive letter dialog on the command line.
#include <cctype>

#include "tray/app/flows/drive_letter_dialog.h"
#include "tray/app/reasons/mount_failure_reason.h"
#include "tray/app/reasons/save_failure.h"
#include "tray/app/terminal_texts.h"
#include "tray/cli/image_commands/command_line.h"
#include "tray/cli/cli_context.h"
#include "tray/cli/command_table.h"
#include "tray/cli/drive_argument.h"

namespace corv::cli {
namespace {

constexpr std::string_view kSynopsis = "letter ID|X: Y|none";

// "E", "e", "E:" -> 'E'; "none" -> 0; anything else nothing.
std::optional<char> parse_letter(std::string_view text) {
  // "none" gives the zero letter, which skips the dialog below and is passed to apply_drive_letter
  // as is.
  if (text == "none") return char{0};
  // Only a single trailing colon is dropped: "E:" becomes "E", while "E::" keeps three characters
  // and is refused below.
  if (text.size() == 2 && text[1] == ':') text.remove_suffix(1);
  // The cast to unsigned char keeps std::isalpha and std::toupper defined for bytes above 127, and
  // "e" comes out as 'E'.
  if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

int run(CliContext& context, const Arguments& arguments) {
  const ParsedArguments parsed = parse_argument_list(arguments, {}, {});
  if (parsed.problem) return context.usage_error(kSynopsis, *parsed.problem);
  const std::vector<std::string>& args = parsed.positional;
  if (args.size() != 2) return context.usage_error(kSynopsis, "letter takes a drive and a letter");
  // Both arguments are checked before driver() is called, so a malformed command line is a usage
  // error even when the daemon cannot be reached.
  if (!is_drive_letter_argument(args[0]) && !parse_drive_argument(args[0])) {
    return context.usage_error(kSynopsis, "'" + args[0] + "' is neither a drive identifier nor a drive letter");
  }
  const std::optional<char> letter = parse_letter(args[1]);
  if (!letter) return context.usage_error(kSynopsis, "'" + args[1] + "' is neither a drive letter nor none");
  app::Zvxdapi* driver = context.driver();
  if (driver == nullptr) return kExitFailure;
  int status = kExitFailure;
  // drive() sets status only when it fails, and then to kExitUsage or kExitFailure.
  const std::optional<uint32_t> drive_id = context.drive(kSynopsis, args[0], &status);
  if (!drive_id) return status;

  app::DriveRecord record;
  if (!driver->query_drive(*drive_id, &record)) {
    // drive_is_missing chooses the text: the daemon's own reason for a missing drive, or else the
    // generic no-such-drive text.
    context.error(app::drive_is_missing(*driver, *drive_id) ? app::no_such_drive_reason(*driver, *drive_id)
                                                             : app::terminal_texts::no_such_drive(*drive_id));
    return kExitFailure;
  }
  // A letter other than none must be one of the dialog's items. For example, a letter that is not
  // among the items is refused, and the message lists the text of every offered item.
  if (*letter != 0) {
    // The letters the dialog would offer for this drive.
    app::DriveLetterDialog dialog = app::DriveLetterDialog::create(
        *driver, *drive_id, app::drive_at_letter_from(app::letters_held_by_drives(*driver)));
    std::optional<std::size_t> chosen;
    std::string offered;
    for (std::size_t i = 0; i < dialog.items().size(); ++i) {
      if (dialog.items()[i].letter == *letter) chosen = i;
      // offered gathers every item's text separated by single spaces, only for the refusal
      // message.
      offered += (offered.empty() ? "" : " ") + dialog.items()[i].text;
    }
    if (!chosen) {
      context.error(app::terminal_texts::letter_not_offered(*letter, *drive_id, offered));
      return kExitFailure;
    }
    // The dialog is driven as a user would, by selecting and then accepting, before
    // apply_drive_letter makes the change.
    dialog.select(chosen);
    dialog.accept();
  }
  if (!app::apply_drive_letter(*driver, *drive_id, *letter)) {
    context.error(app::terminal_texts::letter_refused(*drive_id));
    if (std::optional<std::string> unsaved = app::save_failure_reason(driver->last_status())) context.error(*unsaved);
    return kExitFailure;
  }
  return kExitSuccess;
}

const CommandRegistration kRegistration({
    "letter",
    kSynopsis,
    "give a virtual drive another drive letter, or none",
    "Gives the drive ID, or the drive that now has the letter X, the letter Y. As in\n"
    "the tray program's \"Change Drive Letter\" dialog, a drive may take its own\n"
    "letter or any letter from D to Z that no other virtual drive holds. \"none\"\n"
    "removes the drive's letter.",
    run,
});

}  // namespace
}  // namespace corv::cli
