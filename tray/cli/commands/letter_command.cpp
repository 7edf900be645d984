// corvadelctl letter ID X|none: the drive letter dialog on the command line.
#include <cctype>

#include "tray/app/flows/drive_letter_dialog.h"
#include "tray/app/terminal_texts.h"
#include "tray/cli/cli_context.h"
#include "tray/cli/command_table.h"
#include "tray/cli/drive_argument.h"

namespace corv::cli {
namespace {

constexpr std::string_view kSynopsis = "letter ID X|none";

// "E", "e", "E:" -> 'E'; "none" -> 0; anything else nothing.
std::optional<char> parse_letter(std::string_view text) {
  if (text == "none") return char{0};
  if (text.size() == 2 && text[1] == ':') text.remove_suffix(1);
  if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

int run(CliContext& context, const Arguments& args) {
  if (args.size() != 2) return context.usage_error(kSynopsis, "letter takes a drive identifier and a letter");
  const std::optional<uint32_t> drive_id = parse_drive_argument(args[0]);
  if (!drive_id) return context.usage_error(kSynopsis, "'" + args[0] + "' is not a drive identifier");
  const std::optional<char> letter = parse_letter(args[1]);
  if (!letter) return context.usage_error(kSynopsis, "'" + args[1] + "' is neither a drive letter nor none");
  app::Zvxdapi* driver = context.driver();
  if (driver == nullptr) return kExitFailure;

  app::DriveRecord record;
  if (!driver->query_drive(*drive_id, &record)) {
    context.error(app::terminal_texts::no_such_drive(*drive_id));
    return kExitFailure;
  }
  if (*letter != 0) {
    // The letters the dialog would offer for this drive.
    app::DriveLetterDialog dialog = app::DriveLetterDialog::create(
        *driver, *drive_id, app::drive_at_letter_from(app::letters_held_by_drives(*driver)));
    std::optional<std::size_t> chosen;
    std::string offered;
    for (std::size_t i = 0; i < dialog.items().size(); ++i) {
      if (dialog.items()[i].letter == *letter) chosen = i;
      offered += (offered.empty() ? "" : " ") + dialog.items()[i].text;
    }
    if (!chosen) {
      context.error(app::terminal_texts::letter_not_offered(*letter, *drive_id, offered));
      return kExitFailure;
    }
    dialog.select(chosen);
    dialog.accept();
  }
  if (!app::apply_drive_letter(*driver, *drive_id, *letter)) {
    context.error(app::terminal_texts::letter_refused(*drive_id));
    return kExitFailure;
  }
  return kExitSuccess;
}

const CommandRegistration kRegistration({
    "letter",
    kSynopsis,
    "give a virtual drive another drive letter, or none",
    "Gives the drive ID the letter X. As in the tray program's \"Change Drive\n"
    "Letter\" dialog, a drive may take its own letter or any letter from D to Z\n"
    "that no other virtual drive holds. \"none\" removes the drive's letter.",
    run,
});

}  // namespace
}  // namespace corv::cli
