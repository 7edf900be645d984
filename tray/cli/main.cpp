// corvadelctl: the terminal front end of the tray program. It does what the
// tray menu does (drive list, drive count, mount, unmount, drive letters,
// options) through the same logic, with the same texts.
//
//   corvadelctl [--runtime-dir DIR] [--state-dir DIR] COMMAND [ARGUMENTS]
//   corvadelctl help [COMMAND] | COMMAND --help | --version
//
// Exit status: 0 success, 1 the operation failed (the reason is on standard
// error), 2 a bad command line, 130 cancelled with Ctrl-C.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tray/cli/cli_context.h"
#include "tray/cli/command_table.h"
#include "tray/cli/program_name.h"
#include "shared/version/version.h"

namespace corv::cli {
namespace {

constexpr std::string_view kGlobalUsage =
    "[--runtime-dir DIR] [--state-dir DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "global options:\n"
    "  --runtime-dir DIR  folder of the daemon's control sockets (default: $ONDREL_RUNTIME_DIR,\n"
    "                     else $XDG_RUNTIME_DIR/ondrel, else /run/ondrel)\n"
    "  --state-dir DIR    the daemon's state folder, where the automount option lives\n"
    "                     (default: $ONDREL_STATE_DIR, else $XDG_STATE_HOME/ondrel,\n"
    "                     else ~/.local/state/ondrel)\n"
    "  --version          print the version and exit\n"
    "  --                 ends the options (also after a command)\n"
    "\n"
    "A drive is named by its identifier or by its letter (\"E:\"). Exit status: 0 success,\n"
    "1 failure (the reason is on standard error), 2 a bad command line, 130 Ctrl-C.\n"
    "\n"
    "commands:\n";

bool is_help_switch(std::string_view arg) { return arg == "--help" || arg == "-h"; }

void print_general_help(std::FILE* out) {
  std::fprintf(out, "usage: %s %s", std::string(kProgramName).c_str(), std::string(kGlobalUsage).c_str());
  std::size_t width = 0;
  for (const CliCommand& command : registered_commands()) width = std::max(width, command.name.size());
  for (const CliCommand& command : registered_commands()) {
    std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), std::string(command.name).c_str(),
                 std::string(command.summary).c_str());
  }
  std::fprintf(out, "\n\"%s COMMAND --help\" describes one command.\n", std::string(kProgramName).c_str());
}

void print_command_help(std::FILE* out, const CliCommand& command) {
  std::fprintf(out, "usage: %s %s\n\n%s\n", std::string(kProgramName).c_str(), std::string(command.synopsis).c_str(),
               std::string(command.help).c_str());
}

int unknown_command(std::string_view name) {
  std::fprintf(stderr, "%s: unknown command '%s'\n", std::string(kProgramName).c_str(), std::string(name).c_str());
  print_general_help(stderr);
  return kExitUsage;
}

int run(int argc, char** argv) {
  GlobalOptions options;
  int at = 1;
  for (; at < argc; ++at) {
    const std::string_view arg = argv[at];
    if (arg == "--") {  // ends the global options: the command follows
      ++at;
      break;
    }
    if (is_help_switch(arg)) {
      print_general_help(stdout);
      return kExitSuccess;
    }
    if (arg == "--version") {
      std::printf("%s %s\n", std::string(kProgramName).c_str(), kVersion);
      return kExitSuccess;
    }
    std::optional<std::string>* value = nullptr;
    if (arg == "--runtime-dir") {
      value = &options.runtime_directory;
    } else if (arg == "--state-dir") {
      value = &options.state_directory;
    } else if (arg.starts_with("-")) {
      std::fprintf(stderr, "%s: unknown option '%s'\n", std::string(kProgramName).c_str(), argv[at]);
      print_general_help(stderr);
      return kExitUsage;
    } else {
      break;
    }
    if (at + 1 >= argc || argv[at + 1][0] == '\0') {
      std::fprintf(stderr, "%s: %s needs a folder\n", std::string(kProgramName).c_str(), argv[at]);
      return kExitUsage;
    }
    *value = argv[++at];
  }
  if (at >= argc) {
    print_general_help(stderr);
    return kExitUsage;
  }

  const std::string_view name = argv[at];
  const Arguments args(argv + at + 1, argv + argc);
  if (name == "help") {
    if (args.empty()) {
      print_general_help(stdout);
      return kExitSuccess;
    }
    const CliCommand* command = find_command(args[0]);
    if (command == nullptr) return unknown_command(args[0]);
    print_command_help(stdout, *command);
    return kExitSuccess;
  }
  const CliCommand* command = find_command(name);
  if (command == nullptr) return unknown_command(name);
  // A help switch before "--" shows the command's help; after it, it is an
  // argument like any other.
  const auto options_end = std::find(args.begin(), args.end(), "--");
  if (std::any_of(args.begin(), options_end, [](const std::string& arg) { return is_help_switch(arg); })) {
    print_command_help(stdout, *command);
    return kExitSuccess;
  }
  CliContext context(std::move(options), stdout, stderr);
  return command->run(context, args);
}

}  // namespace
}  // namespace corv::cli

int main(int argc, char** argv) {
  // A daemon that goes away mid-request must end a request, not the program.
  ::signal(SIGPIPE, SIG_IGN);
  return corv::cli::run(argc, argv);
}
