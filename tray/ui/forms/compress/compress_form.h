#pragma once
// TZellISOCompressForm, the "Compress CD/DVD image ..." window: source,
// target, optional password and the "Advanced" codec group; a run hands them
// to the compress worker (tray/app/workers/compress_worker.h) on a thread of
// its own, whose synchronised calls (reading the inputs, the overwrite
// question, the progress display) run on this window's thread.
//
// States: idle (inputs enabled, gauge hidden, CloseBitBtn closes) and running
// (inputs disabled, gauge shown, CloseBitBtn requests cancellation). Closing
// the window while a run is in progress cancels the run and waits for the
// worker to end; the worker leaves no output behind a cancelled run.
#include <QDialog>

#include <functional>
#include <memory>

#include "tray/app/workers/compress_worker.h"
#include "tray/app/workers/run_fields.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace corv::ui {

class AdvancedCodecGroup;
class ToolRun;

class TZellISOCompressForm final : public QDialog {
  Q_OBJECT
 public:
  explicit TZellISOCompressForm(QWidget* parent = nullptr);
  ~TZellISOCompressForm() override;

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
  void closeEvent(QCloseEvent* event) override;

 private:
  class WorkerCalls;

  void apply_password_box();
  void update_compress_button();
  void choose_source();
  void choose_target();
  void start_run();
  void end_run();
  void set_inputs_enabled(bool enabled);
  void cancel_and_wait();

  QGroupBox* source_group_;
  QLineEdit* source_edit_;
  QToolButton* source_button_;
  QGroupBox* target_group_;
  QComboBox* target_edit_;
  QToolButton* target_button_;
  QGroupBox* password_group_;
  QCheckBox* password_box_;
  QLabel* password_label_;
  QLineEdit* password_edit_;
  QLabel* confirm_label_;
  QLineEdit* confirm_edit_;
  AdvancedCodecGroup* advanced_;
  QPushButton* compress_button_;
  QPushButton* close_button_;
  QProgressBar* gauge_;

  app::RunFields fields_;
  app::CompressCodecOptions codec_;  // the Advanced group's choice for the run in progress
  std::unique_ptr<WorkerCalls> calls_;
  std::unique_ptr<app::CompressWorker> worker_;
  ToolRun* run_;
};

}  // namespace corv::ui
