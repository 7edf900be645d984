#pragma once
// What the image commands share on a terminal: the progress display (a bar
// with the percentage when standard error is a terminal; otherwise plain
// lines, at most one per tenth of each phase, so a log stays short), the
// Yes/No question on the controlling terminal (or answered by --yes), and
// Ctrl-C as the cancel request of the running worker.
#include <cstdio>
#include <string>

#include "tray/app/workers/progress_display.h"
#include "tray/app/workers/run_fields.h"

namespace corv::cli {

class TerminalProgress {
 public:
  // `quiet`: show nothing at all.
  explicit TerminalProgress(std::FILE* out, bool quiet = false);
  ~TerminalProgress();  // ends an open bar line
  void show(const app::ProgressDisplay& display);
  // Ends the bar line so that the next text starts on a line of its own.
  void finish();

 private:
  std::FILE* out_;
  bool quiet_;
  bool bar_;
  bool line_open_ = false;
  std::string last_phase_;  // the caption without its digits, of the last plain line
  int last_tenth_ = -1;     // percent / 10 of the last plain line
};

// How the overwrite question is answered: `assume_yes` (--yes) answers Yes
// without asking; otherwise the question goes to the controlling terminal,
// answered "y" or "yes" (any case) for Yes. No without a terminal (the
// message says so and names --yes), and when the read is interrupted.
bool ask_yes_no_on_terminal(std::FILE* err, const std::string& question, bool assume_yes = false);

// The exit status of a run the user cancelled: 130 after Ctrl-C (SIGINT, as
// shells report it), 1 otherwise (SIGTERM, a declined question).
int cancelled_exit_status();

// While alive, SIGINT (Ctrl-C) and SIGTERM set the cancel request of
// `fields` instead of ending the program; the worker then stops and cleans up
// as after the dialog's Cancel button. The previous handlers come back on
// destruction. One scope at a time. Which signal came is remembered for
// cancelled_exit_status().
class CancelOnInterrupt {
 public:
  explicit CancelOnInterrupt(app::RunFields& fields);
  ~CancelOnInterrupt();
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;
};

}  // namespace corv::cli
