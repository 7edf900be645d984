// corvadelctl compress: the compress dialog's run on a terminal.
#include <optional>
#include <string>

#include "shared/crypto/secure_clear.h"
#include "tray/app/terminal_texts.h"
#include "tray/app/workers/compress_worker.h"
#include "tray/app/workers/run_outcome.h"
#include "tray/app/workers/worker_texts.h"
#include "tray/cli/command_table.h"
#include "tray/cli/image_commands/command_line.h"
#include "tray/cli/image_commands/compress_codec_arguments.h"
#include "tray/cli/image_commands/image_command_help.h"
#include "tray/cli/image_commands/image_command_texts.h"
#include "tray/cli/image_commands/image_commands.h"
#include "tray/cli/image_commands/terminal_run.h"
#include "tray/cli/terminal_password.h"

namespace corv::cli {
namespace {

// Both texts come from image_help, the same ones the command table shows.
constexpr std::string_view kSynopsis = image_help::kCompressSynopsis;
constexpr std::string_view kHelp = image_help::kCompressHelp;

// The compress worker's UI on a terminal. The inputs are fixed at construction, the overwrite
// question is answered on standard error or by --yes, and progress goes to standard error unless
// quiet is set. The destructor wipes the password held in inputs_.
class TerminalCompressUi final : public app::CompressUi {
 public:
  TerminalCompressUi(app::CompressInputs inputs, bool assume_yes, bool quiet)
      : inputs_(std::move(inputs)), assume_yes_(assume_yes), progress_(stderr, quiet) {}
  ~TerminalCompressUi() override {
    if (!inputs_.password.empty()) secure_clear(inputs_.password.data(), inputs_.password.size());
  }
  // Hands back the inputs fixed from the command line whenever the worker asks.
  app::CompressInputs read_inputs() override { return inputs_; }
  bool confirm_overwrite(const std::string& question) override {
    // The progress line is ended before the question so the question starts on a line of its own.
    progress_.finish();
    return ask_yes_no_on_terminal(stderr, question, assume_yes_);
  }
  void show_progress(const app::ProgressDisplay& display) override { progress_.show(display); }
  void finish() { progress_.finish(); }

 private:
  app::CompressInputs inputs_;
  bool assume_yes_;
  TerminalProgress progress_;
};

// The password from the file, or typed twice; nothing after printing why.
std::optional<std::string> gather_password(const ParsedArguments& args) {
  // The file wins when it is given; otherwise the password is typed twice without echo. Each
  // failure path wipes what it read before printing its reason.
  std::optional<std::string> password;
  if (const std::optional<std::string> file = args.value("--password-file")) {
    password = read_password_file(*file);
    if (!password) {
      print_line(stderr, app::terminal_texts::kPasswordFileUnreadable);
      return std::nullopt;
    }
  } else {
    password = read_password_from_terminal(image_texts::kPasswordPrompt);
    if (!password) {
      print_line(stderr, image_texts::kNoTerminalForPassword);
      return std::nullopt;
    }
    std::optional<std::string> confirmation = read_password_from_terminal(image_texts::kConfirmPasswordPrompt);
    // same is decided before the confirmation is wiped, because the comparison needs both texts.
    const bool same = confirmation && *confirmation == *password;
    if (confirmation && !confirmation->empty()) secure_clear(confirmation->data(), confirmation->size());
    if (!same) {
      secure_clear(password->data(), password->size());
      print_line(stderr, app::worker_texts::kPasswordMismatch);
      return std::nullopt;
    }
  }
  // password_problem applies to passwords from either source, for example one longer than the 31
  // characters the help text allows.
  if (const std::optional<std::string_view> problem = password_problem(*password)) {
    if (!password->empty()) secure_clear(password->data(), password->size());
    print_line(stderr, *problem);
    return std::nullopt;
  }
  return password;
}

}  // namespace

int run_compress_command(int argc, char** argv) {
  std::vector<std::string_view> value_options = {"--password-file"};
  for (const std::string_view name : compress_codec_option_names()) value_options.push_back(name);
  // Flags take no value; --password-file and the codec options each take one.
  const ParsedArguments args = parse_arguments(argc, argv, {"--password", "--yes", "--quiet"}, value_options);
  // Help is tested before problem, so "--help" prints help even beside a bad option.
  if (args.help) {
    print_help(stdout, kSynopsis, kHelp);
    return kExitSuccess;
  }
  if (args.problem) return usage_error(kSynopsis, *args.problem);
  if (args.positional.size() != 2) return usage_error(kSynopsis, "compress takes a source and a target");

  app::CompressInputs inputs;
  inputs.source = args.positional[0];
  inputs.target = args.positional[1];
  // The codec options are checked before any password prompt, so a bad --level fails without
  // asking anything.
  if (const std::optional<std::string> problem = read_compress_codec_arguments(args, &inputs.codec)) {
    return usage_error(kSynopsis, *problem);
  }
  // Either --password or --password-file turns protection on. With both, gather_password uses the
  // file.
  inputs.protect = args.has("--password") || args.value("--password-file").has_value();
  if (inputs.protect) {
    std::optional<std::string> password = gather_password(args);
    if (!password) return kExitFailure;
    inputs.password = std::move(*password);
  }

  // fields is shared by the worker and the interrupt guard. The guard's scope covers only
  // worker.run().
  app::RunFields fields;
  TerminalCompressUi ui(std::move(inputs), args.has("--yes"), args.has("--quiet"));
  app::CompressWorker worker(ui, fields);
  {
    CancelOnInterrupt cancel_on_ctrl_c(fields);
    worker.run();
  }
  // Ends the progress line before the outcome is printed.
  ui.finish();
  const app::RunOutcome outcome = app::compress_outcome(fields.result.load(), fields.cancel_requested());
  // An error message takes precedence over a cancellation. The worker's detail, when there is one,
  // follows on its own line.
  if (outcome.error_message) {
    print_line(stderr, *outcome.error_message);
    if (!worker.failure_detail().empty()) print_line(stderr, worker.failure_detail());
    return kExitFailure;
  }
  // A cancelled run prints its caption on standard error and exits with the cancellation status.
  if (fields.cancel_requested()) {
    print_line(stderr, outcome.caption);
    return cancelled_exit_status();
  }
  print_line(stdout, outcome.caption);
  return kExitSuccess;
}

}  // namespace corv::cli
