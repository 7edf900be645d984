#pragma once
// The small command-line reader the image commands share: "--help" / "-h",
// flags, options with a value, and positional arguments. "--" ends the
// options: every argument after it is positional, even one starting with
// "-". Any other argument starting with "-" (but "-" alone) that is not
// among the flags and options is an unknown option.
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corv::cli {

struct ParsedArguments {
  bool help = false;
  std::set<std::string> flags;
  std::vector<std::pair<std::string, std::string>> values;  // option, value
  std::vector<std::string> positional;
  std::optional<std::string> problem;  // a bad command line, described

  bool has(std::string_view flag) const { return flags.count(std::string(flag)) != 0; }
  std::optional<std::string> value(std::string_view option) const;
};

// argv[0] is the command name. `flags` take no value, `options` take one.
ParsedArguments parse_arguments(int argc, char** argv, const std::vector<std::string_view>& flags,
                                const std::vector<std::string_view>& options);

// The same for arguments without the command name in front.
ParsedArguments parse_argument_list(const std::vector<std::string>& args, const std::vector<std::string_view>& flags,
                                    const std::vector<std::string_view>& options);

// "usage: corvadelctl SYNOPSIS" and the help text, to `out`.
void print_help(std::FILE* out, std::string_view synopsis, std::string_view help);
// "corvadelctl: PROBLEM" and the usage line on standard error; the usage status.
int usage_error(std::string_view synopsis, std::string_view problem);
// One line of text on `out`.
void print_line(std::FILE* out, std::string_view text);

}  // namespace corv::cli
