// Registers the image tools (compress, decompress, verify, info) in the
// command table. They parse their own arguments (argv[0] is the command name)
// and need no driver connection.
#include <string>
#include <vector>

#include "tray/cli/command_table.h"
#include "tray/cli/image_commands/image_commands.h"

namespace corv::cli {
namespace {

// Hands the arguments to an image command in argc/argv form.
int run_with_argv(int (*command)(int, char**), std::string_view name, const Arguments& args) {
  std::vector<std::string> words;
  words.emplace_back(name);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return command(int(words.size()), argv.data());
}

int compress(CliContext&, const Arguments& args) { return run_with_argv(run_compress_command, "compress", args); }
int decompress(CliContext&, const Arguments& args) {
  return run_with_argv(run_decompress_command, "decompress", args);
}
int verify(CliContext&, const Arguments& args) { return run_with_argv(run_verify_command, "verify", args); }
int info(CliContext&, const Arguments& args) { return run_with_argv(run_info_command, "info", args); }

const CommandRegistration kCompress({"compress", "compress SRC DST.uif [--password] [--password-file FILE]",
                                     "compress an image into a UIF file",
                                     "Compresses SRC into the UIF file DST. Run `corvadelctl compress --help` for the options.",
                                     compress});
const CommandRegistration kDecompress({"decompress", "decompress SRC.uif OUTNAME [--password-file FILE]",
                                       "turn a UIF image back into its original files",
                                       "Decompresses SRC.uif into OUTNAME and its companion files. Run `corvadelctl decompress --help` for the options.",
                                       decompress});
const CommandRegistration kVerify({"verify", "verify SRC.uif", "check a UIF image against its digest",
                                   "Verifies SRC.uif. Run `corvadelctl verify --help` for the options.", verify});
const CommandRegistration kInfo({"info", "info IMAGE", "show how an image is classified and its track table",
                                 "Shows IMAGE's class and, for multi-track images, its track table.", info});

}  // namespace
}  // namespace corv::cli
