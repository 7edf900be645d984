// corvadelctl verify: the integrity check of a UIF image (the decompress
// run's first phase) on its own.
#include "shared/uif/trailer.h"
#include "tray/app/reasons/file_reasons.h"
#include "tray/app/workers/decompress_progress.h"
#include "tray/app/workers/run_fields.h"
#include "tray/app/workers/worker_texts.h"
#include "tray/cli/command_table.h"
#include "tray/cli/image_commands/command_line.h"
#include "tray/cli/image_commands/image_command_help.h"
#include "tray/cli/image_commands/image_command_texts.h"
#include "tray/cli/image_commands/image_commands.h"
#include "tray/cli/image_commands/terminal_run.h"
#include "tray/imagelib/uif/uif_file_checks.h"

namespace corv::cli {
namespace {

constexpr std::string_view kSynopsis = image_help::kVerifySynopsis;
constexpr std::string_view kHelp = image_help::kVerifyHelp;

// Holds everything the progress callback needs; its address is the callback's context, so it has
// to outlive the VerifyUifImage call.
struct VerifyRun {
  app::RunFields fields;
  app::DecompressProgress throttle;
  TerminalProgress progress;
  explicit VerifyRun(bool quiet) : progress(stderr, quiet) {}

  // The throttle decides whether this update is worth a new display; returning 0 tells
  // VerifyUifImage to stop, which is how Ctrl-C ends the check.
  static uint8_t on_progress(void* context, uint64_t total, uint64_t processed) {
    auto* self = static_cast<VerifyRun*>(context);
    if (auto display = self->throttle.update(total, processed, app::kDecompressPhaseVerify)) {
      self->progress.show(*display);
    }
    return self->fields.cancel_requested() ? 0 : 1;
  }
};

}  // namespace

int run_verify_command(int argc, char** argv) {
  const ParsedArguments args = parse_arguments(argc, argv, {"--quiet"}, {});
  if (args.help) {
    print_help(stdout, kSynopsis, kHelp);
    return kExitSuccess;
  }
  if (args.problem) return usage_error(kSynopsis, *args.problem);
  if (args.positional.size() != 1) return usage_error(kSynopsis, "verify takes one UIF image");
  const std::string& path = args.positional[0];

  uint16_t type = 0, version = 0;
  // Checked before the run so a file that is not UIF gets a reason: the unreadable-file reason
  // when there is one, else the not-a-UIF reason.
  if (!IsUifImage(path.c_str(), &type, &version)) {
    print_line(stderr, app::worker_texts::kNotUifImage);
    print_line(stderr, app::unreadable_file_reason(path).value_or(app::not_a_uif_reason(path)));
    return kExitFailure;
  }
  // Versions above kUifMaxVersion are refused before any block is read.
  if (version > kUifMaxVersion) {
    print_line(stderr, app::worker_texts::unsupported_version_text());
    return kExitFailure;
  }
  VerifyRun run(args.has("--quiet"));
  bool intact;
  {
    // The scope ends as soon as the check returns, so a Ctrl-C after it ends the program in the
    // usual way.
    CancelOnInterrupt cancel_on_ctrl_c(run.fields);
    intact = VerifyUifImage(path.c_str(), &VerifyRun::on_progress, &run);
  }
  // Ends an open bar line so the result or error text starts on its own line.
  run.progress.finish();
  // Checked before the result so a cancelled check is not reported as a damaged image.
  if (run.fields.cancel_requested()) return cancelled_exit_status();
  if (!intact) {
    print_line(stderr, app::worker_texts::kVerifyError);
    return kExitFailure;
  }
  print_line(stdout, image_texts::kVerifySucceeded);
  return kExitSuccess;
}

}  // namespace corv::cli
