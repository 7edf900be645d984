/*
 * Reads command lines and prints their help and usage lines. parse_arguments walks argv once from
 * index 1, and at the first problem it stops and returns what it has gathered so far.
 * parse_argument_list puts an empty command name in front of a word list so that list-based
 * commands share the same loop. Every output helper flushes after each line, so lines written to
 * standard output and standard error appear in the order they were printed.
 */
#include "tray/cli/image_commands/command_line.h"

#include <algorithm>

#include "tray/cli/command_table.h"
#include "tray/cli/program_name.h"

namespace corv::cli {

// Returns the first value given for the option. Repeats stay in values, which is how
// compress_codec_arguments detects them.
std::optional<std::string> ParsedArguments::value(std::string_view option) const {
  for (const auto& [name, text] : values) {
    if (name == option) return text;
  }
  return std::nullopt;
}

ParsedArguments parse_arguments(int argc, char** argv, const std::vector<std::string_view>& flags,
                                const std::vector<std::string_view>& options) {
  ParsedArguments parsed;
  bool options_ended = false;
  // "--" and the help words are tested before the flags and options, so neither can be declared as
  // a flag or an option.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended) {
      parsed.positional.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      parsed.help = true;
    } else if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
      parsed.flags.insert(std::string(arg));
    } else if (std::find(options.begin(), options.end(), arg) != options.end()) {
      if (i + 1 >= argc) {
        parsed.problem = std::string(arg) + " needs a value";
        return parsed;
      }
      // The value is taken as it stands, even if it starts with "-": in "--password-file --yes",
      // "--yes" is the file name.
      parsed.values.emplace_back(std::string(arg), argv[++i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      parsed.problem = "unknown option '" + std::string(arg) + "'";
      return parsed;
    } else {
      parsed.positional.emplace_back(arg);
    }
  }
  return parsed;
}

ParsedArguments parse_argument_list(const std::vector<std::string>& args, const std::vector<std::string_view>& flags,
                                    const std::vector<std::string_view>& options) {
  // words owns the strings, and argv points into it, so both must live until parse_arguments
  // returns. The empty first word stands for the command name, which the loop skips.
  std::vector<std::string> words{""};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return parse_arguments(int(argv.size()), argv.data(), flags, options);
}

void print_line(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

void print_help(std::FILE* out, std::string_view synopsis, std::string_view help) {
  // This line ends in "\n" and print_line adds another, leaving a blank line between the usage
  // line and the help text.
  print_line(out, "usage: " + std::string(kProgramName) + " " + std::string(synopsis) + "\n");
  print_line(out, help);
}

int usage_error(std::string_view synopsis, std::string_view problem) {
  print_line(stderr, std::string(kProgramName) + ": " + std::string(problem));
  print_line(stderr, "usage: " + std::string(kProgramName) + " " + std::string(synopsis));
  // Returns the usage status, so callers can write "return usage_error(...)".
  return kExitUsage;
}

}  // namespace corv::cli
