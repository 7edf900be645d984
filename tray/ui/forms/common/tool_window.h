#pragma once
// What the compress and decompress windows share: the gauge, the action
// button and CloseBitBtn under the window's own inputs, the run of a worker
// on a thread of its own (ToolRun), and what starting, ending, cancelling and
// closing a run do to them.
//
// States: idle (inputs enabled, gauge hidden, CloseBitBtn closes) and running
// (inputs disabled, gauge shown, CloseBitBtn requests cancellation). Closing
// the window while a run is in progress cancels the run and waits for the
// worker to end.
#include <QDialog>

#include <functional>

#include "tray/app/workers/progress_display.h"
#include "tray/app/workers/run_fields.h"
#include "tray/app/workers/run_outcome.h"

class QHBoxLayout;
class QProgressBar;
class QPushButton;

namespace corv::ui {

class ToolRun;

class ToolWindow : public QDialog {
  Q_OBJECT
 public:
  bool running() const;

  // Called on the worker thread after each progress display was shown, with
  // that display. Lets a test (or the screenshot program) hold a run at a
  // known point; empty in the program.
  std::function<void(const app::ProgressDisplay&)> after_progress_shown;

  void reject() override;

 signals:
  // A run has ended and the window is idle again (after its message, if any).
  void runEnded();

 protected:
  explicit ToolWindow(QWidget* parent);
  void closeEvent(QCloseEvent* event) override;

  // Creates the gauge ("CompressGauge", hidden), the action button
  // ("CompressBitBtn", the default one) labelled `action` and CloseBitBtn;
  // the row holding the two buttons, for the window's layout.
  QHBoxLayout* make_run_controls(const QString& action);
  QProgressBar* gauge() const { return gauge_; }
  QPushButton* action_button() const { return action_button_; }

  // Shows the run as started and runs `body` on the run's thread; when it
  // has returned, the window ends the run on its own thread (end_run below).
  // REQUIRES: !running().
  void start_run(std::function<void()> body);
  // Asks the worker to stop and waits for the run to end. Derived windows
  // call it in their destructors, while their workers still exist.
  void cancel_and_wait();
  // On the worker thread: `display` on the gauge and in the title, then
  // after_progress_shown.
  void show_run_progress(const app::ProgressDisplay& display);

  // The window's own parts.
  virtual void set_inputs_enabled(bool enabled) = 0;
  virtual void update_action_button() = 0;
  // Releases the ended run's worker and says how the run ended.
  virtual app::RunOutcome finish_run() = 0;

  app::RunFields fields_;

 private:
  void end_run();

  QProgressBar* gauge_ = nullptr;
  QPushButton* action_button_ = nullptr;
  QPushButton* close_button_ = nullptr;
  ToolRun* run_;
};

}  // namespace corv::ui
