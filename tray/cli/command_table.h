#pragma once
// The commands of corvadelctl. Each command lives in its own file and
// registers itself with a CommandRegistration at namespace scope:
//
//   namespace { int run(CliContext& context, const Arguments& args) { ... }
//   const CommandRegistration kRegistration({"name", "name ARGS", "summary", "help", run}); }
//
// main.cpp finds commands by name, prints their help for "COMMAND --help" and
// "help COMMAND", and lists them (sorted by name) in the general help.
#include <string>
#include <string_view>
#include <vector>

namespace corv::cli {

class CliContext;
using Arguments = std::vector<std::string>;

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the operation failed; the reason was printed
inline constexpr int kExitUsage = 2;    // a bad command line

struct CliCommand {
  std::string_view name;
  std::string_view synopsis;  // "name ARGS", without the program name
  std::string_view summary;   // one line for the command list
  std::string_view help;      // what the command does, its arguments, its output
  // Runs with the arguments after the command name.
  int (*run)(CliContext& context, const Arguments& args);
};

class CommandRegistration {
 public:
  explicit CommandRegistration(const CliCommand& command);
};

// Every registered command, sorted by name.
std::vector<CliCommand> registered_commands();
const CliCommand* find_command(std::string_view name);

}  // namespace corv::cli
