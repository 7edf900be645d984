#include "tray/cli/command_table.h"

#include <algorithm>

namespace corv::cli {
namespace {

// Function-local, so registrations from other files' static initialisers
// find it constructed whatever the order of initialisation.
std::vector<CliCommand>& table() {
  static std::vector<CliCommand> commands;
  return commands;
}

}  // namespace

CommandRegistration::CommandRegistration(const CliCommand& command) { table().push_back(command); }

std::vector<CliCommand> registered_commands() {
  std::vector<CliCommand> commands = table();
  std::sort(commands.begin(), commands.end(),
            [](const CliCommand& a, const CliCommand& b) { return a.name < b.name; });
  return commands;
}

const CliCommand* find_command(std::string_view name) {
  for (const CliCommand& command : table()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace corv::cli
