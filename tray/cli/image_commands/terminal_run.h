#pragma once
// What the image commands share on a terminal: the progress display (a bar
// with the percentage when standard error is a terminal, one plain line per
// change otherwise), the Yes/No question on the controlling terminal, and
// Ctrl-C as the cancel request of the running worker.
#include <cstdio>
#include <string>

#include "tray/app/workers/progress_display.h"
#include "tray/app/workers/run_fields.h"

namespace corv::cli {

class TerminalProgress {
 public:
  explicit TerminalProgress(std::FILE* out);
  ~TerminalProgress();  // ends an open bar line
  void show(const app::ProgressDisplay& display);
  // Ends the bar line so that the next text starts on a line of its own.
  void finish();

 private:
  std::FILE* out_;
  bool bar_;
  bool line_open_ = false;
};

// The question on the controlling terminal, answered "y" or "yes" (any case)
// for Yes. No without a terminal (the message says so), and when the read is
// interrupted.
bool ask_yes_no_on_terminal(std::FILE* err, const std::string& question);

// While alive, SIGINT (Ctrl-C) and SIGTERM set the cancel request of
// `fields` instead of ending the program; the worker then stops and cleans up
// as after the dialog's Cancel button. The previous handlers come back on
// destruction. One scope at a time.
class CancelOnInterrupt {
 public:
  explicit CancelOnInterrupt(app::RunFields& fields);
  ~CancelOnInterrupt();
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;
};

}  // namespace corv::cli
