/*
 * Works out how to launch the companion image editor: the program is cut out of its command text,
 * and the argument is either the burn switch or the image path from a drive query, with the
 * download address used when no program is found.
 */
#include "tray/app/flows/companion_editor.h"

#include "tray/app/flows/drive_summary.h"
#include "tray/app/flows/help_links.h"

namespace corv::app {

std::string editor_program_from_command(std::string_view command) {
  std::size_t start = 0;
  while (start < command.size() && (command[start] == ' ' || command[start] == '\t')) ++start;
  const std::string_view rest = command.substr(start);
  if (rest.empty()) return {};
  if (rest[0] == '"' || rest[0] == '\'') {
    // An unclosed quote takes the rest of the text: "/opt/ed x gives /opt/ed x.
    const std::size_t end = rest.find(rest[0], 1);
    return std::string(rest.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
  }
  return std::string(rest.substr(0, rest.find_first_of(" \t")));
}

EditorLaunch plan_editor_launch(const std::optional<std::string>& command, EditorAction action, Zvxdapi& driver,
                                uint32_t drive_id) {
  EditorLaunch launch;
  if (command) launch.program = editor_program_from_command(*command);
  if (launch.program.empty()) {
    launch.download_address = web_address(kDownloadAddress);
    return launch;
  }
  if (action == EditorAction::kBurn) {
    launch.argument = std::string(kBurnArgument);
  } else if (const std::optional<DriveSummary> drive = query_drive_summary(driver, drive_id); drive && drive->image) {
    launch.argument = *drive->image;
  }
  return launch;
}

}  // namespace corv::app
