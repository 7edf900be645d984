// corvadelctl list: the drives as the drive menu shows them.
#include <fstream>

#include "shared/folders/runtime_directory.h"
#include "shared/target_names/target_names.h"
#include "tray/app/flows/drive_summary.h"
#include "tray/app/reasons/line_escape.h"
#include "tray/app/texts.h"
#include "tray/cli/image_commands/command_line.h"
#include "tray/cli/cli_context.h"
#include "tray/cli/command_table.h"
#include "tray/cli/json/json_writer.h"

namespace corv::cli {
namespace {

constexpr std::string_view kSynopsis = "list [--targets] [--json]";

// "No Media  " without the blanks that pad it in the menu.
std::string_view no_media_text() {
  // kNoMedia carries trailing blanks that pad it in the menu; they are stripped so that the
  // tab-separated field ends with the text.
  std::string_view text = app::texts::kNoMedia;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The portal the daemon's iSCSI target listens on, "-" when it has none.
std::string iscsi_portal(const CliContext& context) {
  // The portal file is looked for in the same runtime directory the device layer and image
  // commands use.
  const std::string folder = context.options().runtime_directory.value_or(host::resolve_runtime_directory());
  std::ifstream in(folder + "/" + std::string(iscsi::kPortalFileName));
  std::string portal;
  // Only the file's first line is used; a missing or unreadable file, or an empty first line,
  // gives "-".
  return std::getline(in, portal) && !portal.empty() ? portal : "-";
}

// One object per drive: {"id", "letter" ("E", null without one), "image"
// (the path, null without a medium; "image_bytes" too when it is not UTF-8),
// "target", "portal" (null when the daemon serves no iSCSI)}.
std::string drive_json(const app::DriveSummary& drive, const std::string& portal) {
  json::Object object;
  object.member("id", drive.drive_id);
  // A zero letter means the drive has none and becomes JSON null; otherwise the char is written as
  // a one-character string, so 'E' becomes "E".
  if (drive.letter != 0) {
    object.member("letter", std::string_view(&drive.letter, 1));
  } else {
    object.null_member("letter");
  }
  object.text_member("image", drive.image);
  object.member("target", std::string_view(iscsi::target_name(drive.drive_id)));
  // "-" is the marker iscsi_portal returns when there is no portal, and here it becomes JSON null
  // instead of the text "-".
  if (portal == "-") {
    object.null_member("portal");
  } else {
    object.member("portal", std::string_view(portal));
  }
  return object.str();
}

int run(CliContext& context, const Arguments& args) {
  const ParsedArguments parsed = parse_argument_list(args, {"--targets", "--json"}, {});
  if (parsed.problem) return context.usage_error(kSynopsis, *parsed.problem);
  if (!parsed.positional.empty()) return context.usage_error(kSynopsis, "list takes no arguments");
  const bool as_json = parsed.has("--json");
  // --json implies --targets, so every object carries both the target and the portal.
  const bool targets = parsed.has("--targets") || as_json;
  // The portal file is read only when targets are shown, and before driver() is called.
  const std::string portal = targets ? iscsi_portal(context) : std::string();
  app::Zvxdapi* driver = context.driver();
  if (driver == nullptr) return kExitFailure;
  if (as_json) {
    json::Array drives;
    // Each drive's object is built as text by drive_json and appended to the array, which is
    // printed as a single line.
    for (const app::DriveSummary& drive : app::list_drive_summaries(*driver)) drives.element(drive_json(drive, portal));
    context.print(drives.str());
    return kExitSuccess;
  }
  for (const app::DriveSummary& drive : app::list_drive_summaries(*driver)) {
    std::string line = std::to_string(drive.drive_id) + "\t";
    // A drive with no letter shows "?:", so a line such as "3\t?:\tNo Media" keeps its three
    // fields.
    line += drive.letter != 0 ? drive.letter : '?';
    line += ":\t";
    // escape_for_line keeps a path that holds control characters or bytes that are not UTF-8 on
    // one line.
    line += drive.image ? app::escape_for_line(*drive.image) : std::string(no_media_text());
    // With --targets each line gains two more tab-separated fields, and the portal is "-" when
    // there is none.
    if (targets) line += "\t" + iscsi::target_name(drive.drive_id) + "\t" + portal;
    context.print(line);
  }
  return kExitSuccess;
}

const CommandRegistration kRegistration({
    "list",
    kSynopsis,
    "show the virtual drives: identifier, letter, mounted image",
    "Prints one line per virtual drive, in the driver's order: its identifier, its\n"
    "drive letter (\"?:\" when it has none) and the mounted image, or \"No Media\",\n"
    "separated by tabs. Prints nothing when the driver presents no drive. In image\n"
    "paths a backslash is shown as \\\\, a newline, tab or carriage return as \\n, \\t,\n"
    "\\r, and any other control character or byte that is not UTF-8 as \\xHH, so each\n"
    "drive stays one line.\n"
    "With --targets each line also gives the drive's iSCSI target name and the\n"
    "portal the daemon serves it on (\"-\" when the daemon serves no iSCSI).\n"
    "With --json it prints one JSON array instead, one object per drive:\n"
    "  {\"id\": 1, \"letter\": \"D\" or null, \"image\": PATH or null,\n"
    "   \"target\": TARGET NAME, \"portal\": \"127.0.0.1:3260\" or null}\n"
    "A path that is not UTF-8 has each such byte shown as U+FFFD in \"image\" and\n"
    "comes exactly, as lowercase hex, in an added \"image_bytes\" member.",
    run,
});

}  // namespace
}  // namespace corv::cli
