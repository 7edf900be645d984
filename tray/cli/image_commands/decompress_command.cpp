// corvadelctl decompress: the decompress dialog's run on a terminal.
#include <optional>
#include <string>

#include "shared/crypto/secure_clear.h"
#include "tray/app/terminal_texts.h"
#include "tray/app/texts.h"
#include "tray/app/workers/decompress_worker.h"
#include "tray/app/workers/run_outcome.h"
#include "tray/cli/command_table.h"
#include "tray/cli/image_commands/command_line.h"
#include "tray/cli/image_commands/image_command_help.h"
#include "tray/cli/image_commands/image_commands.h"
#include "tray/cli/image_commands/terminal_run.h"
#include "tray/cli/terminal_password.h"

namespace corv::cli {
namespace {

constexpr std::string_view kSynopsis = image_help::kDecompressSynopsis;
constexpr std::string_view kHelp = image_help::kDecompressHelp;

// The decompress worker's UI on a terminal. A password from a file is offered only on the first
// request; without a file, every request reads the terminal. Progress, overwrite questions and
// password prompts all use standard error.
class TerminalDecompressUi final : public app::DecompressUi {
 public:
  TerminalDecompressUi(app::DecompressInputs inputs, std::optional<std::string> file_password, bool assume_yes,
                       bool quiet)
      : inputs_(std::move(inputs)),
        from_file_(file_password.has_value()),
        file_password_(std::move(file_password)),
        assume_yes_(assume_yes),
        progress_(stderr, quiet) {}
  // Wipes a file password that the worker never asked for.
  ~TerminalDecompressUi() override { forget_file_password(); }

  app::DecompressInputs read_inputs() override { return inputs_; }
  bool confirm_overwrite(const std::string& question) override {
    progress_.finish();
    return ask_yes_no_on_terminal(stderr, question, assume_yes_);
  }
  // The file's password is offered once; the terminal is asked every time.
  std::optional<std::string> ask_password() override {
    progress_.finish();
    // Asked again: the password given last was wrong.
    if (asked_++ > 0 && !from_file_) print_line(stderr, app::terminal_texts::kWrongPassword);
    if (from_file_) {
      // Moving out of an optional leaves it holding a moved-from string, so the reset is what
      // makes later requests return nothing. After a wrong file password, the terminal is
      // therefore never asked.
      std::optional<std::string> password = std::move(file_password_);
      file_password_.reset();
      return password;  // nothing on the later attempts
    }
    std::optional<std::string> typed =
        read_password_from_terminal(std::string(app::texts::kPasswordLabel) + " ");
    // Nothing is returned when no terminal can be read, and the worker gets no password.
    if (!typed) print_line(stderr, app::terminal_texts::kNoPasswordSource);
    return typed;
  }
  void show_progress(const app::ProgressDisplay& display) override { progress_.show(display); }
  void finish() { progress_.finish(); }

 private:
  void forget_file_password() {
    if (file_password_ && !file_password_->empty()) secure_clear(file_password_->data(), file_password_->size());
    file_password_.reset();
  }

  app::DecompressInputs inputs_;
  bool from_file_;
  std::optional<std::string> file_password_;
  bool assume_yes_;
  unsigned asked_ = 0;
  TerminalProgress progress_;
};

}  // namespace

int run_decompress_command(int argc, char** argv) {
  const ParsedArguments args = parse_arguments(argc, argv, {"--yes", "--quiet"}, {"--password-file"});
  if (args.help) {
    print_help(stdout, kSynopsis, kHelp);
    return kExitSuccess;
  }
  if (args.problem) return usage_error(kSynopsis, *args.problem);
  if (args.positional.size() != 2) return usage_error(kSynopsis, "decompress takes a UIF image and an output name");

  // The file is read before the worker starts, so an unreadable file fails before any output is
  // written.
  std::optional<std::string> file_password;
  if (const std::optional<std::string> file = args.value("--password-file")) {
    file_password = read_password_file(*file);
    if (!file_password) {
      print_line(stderr, app::terminal_texts::kPasswordFileUnreadable);
      return kExitFailure;
    }
  }
  app::RunFields fields;
  // The two positional arguments are the UIF image and the output name, in that order.
  TerminalDecompressUi ui({args.positional[0], args.positional[1]}, std::move(file_password), args.has("--yes"),
                          args.has("--quiet"));
  app::DecompressWorker worker(ui, fields);
  {
    CancelOnInterrupt cancel_on_ctrl_c(fields);
    worker.run();
  }
  ui.finish();
  const app::RunOutcome outcome = app::decompress_outcome(fields.result.load(), fields.cancel_requested());
  if (outcome.error_message) {
    print_line(stderr, *outcome.error_message);
    if (!worker.failure_detail().empty()) print_line(stderr, worker.failure_detail());
    return kExitFailure;
  }
  // A cancelled run's caption goes to standard error, other captions to standard output.
  print_line(fields.cancel_requested() ? stderr : stdout, outcome.caption);
  if (fields.cancel_requested()) return cancelled_exit_status();
  // Even without an error message, a nonzero worker result makes the exit status a failure.
  return fields.result.load() != 0 ? kExitFailure : kExitSuccess;
}

}  // namespace corv::cli
