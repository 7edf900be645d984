// Registers the image tools (compress, decompress, verify, info) in the
// command table. They parse their own arguments (argv[0] is the command name)
// and need no driver connection; a drive named as their source is reached
// through the device layer.
#include <string>
#include <vector>

#include "shared/folders/runtime_directory.h"
#include "tray/app/device/started_layer.h"
#include "tray/cli/cli_context.h"
#include "tray/cli/command_table.h"
#include "tray/cli/image_commands/image_command_help.h"
#include "tray/cli/image_commands/image_commands.h"

namespace corv::cli {
namespace {

// Hands the arguments to an image command in argc/argv form. Drive names
// ("?*\SOURCE") open through the device layer first, so that a drive is a
// source like any image file; its virtual drives are those of the daemon the
// global options name.
int run_with_argv(const CliContext& context, int (*command)(int, char**), std::string_view name,
                  const Arguments& args) {
  app::install_drive_name_opener(context.options().runtime_directory.value_or(host::resolve_runtime_directory()));
  std::vector<std::string> words;
  words.emplace_back(name);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return command(int(words.size()), argv.data());
}

int compress(CliContext& c, const Arguments& args) { return run_with_argv(c, run_compress_command, "compress", args); }
int decompress(CliContext& c, const Arguments& args) {
  return run_with_argv(c, run_decompress_command, "decompress", args);
}
int verify(CliContext& c, const Arguments& args) { return run_with_argv(c, run_verify_command, "verify", args); }
int info(CliContext& c, const Arguments& args) { return run_with_argv(c, run_info_command, "info", args); }

// The synopsis and help are the commands' own, so that "help compress" and
// "compress --help" (which never reach the command) show its options.
const CommandRegistration kCompress({"compress", image_help::kCompressSynopsis, "compress an image into a UIF file",
                                     image_help::kCompressHelp, compress});
const CommandRegistration kDecompress({"decompress", image_help::kDecompressSynopsis,
                                       "turn a UIF image back into its original files", image_help::kDecompressHelp,
                                       decompress});
const CommandRegistration kVerify({"verify", image_help::kVerifySynopsis, "check a UIF image against its digest",
                                   image_help::kVerifyHelp, verify});
const CommandRegistration kInfo({"info", image_help::kInfoSynopsis,
                                 "show how an image is classified and its track table", image_help::kInfoHelp, info});

}  // namespace
}  // namespace corv::cli
