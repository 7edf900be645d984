#pragma once
// TZellISODecompressForm, the "Decompress UIF Image ..." window: a UIF image
// and an output name; a run verifies the image (phase 0, "Verifying UIF
// image ...") and writes the files it holds (phase 1) through the decompress
// worker (tray/app/workers/decompress_worker.h) on a thread of its own, whose
// synchronised calls (inputs, overwrite question, password prompt, progress)
// run on this window's thread.
//
// Closing the window while a run is in progress cancels the run and waits
// for the worker to end; a cancelled run leaves none of its outputs.
#include <QDialog>

#include <functional>
#include <memory>

#include "tray/app/workers/decompress_worker.h"
#include "tray/app/workers/run_fields.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace corv::ui {

class ToolRun;

class TZellISODecompressForm final : public QDialog {
  Q_OBJECT
 public:
  explicit TZellISODecompressForm(QWidget* parent = nullptr);
  ~TZellISODecompressForm() override;

  bool running() const;

  // Called on the worker thread after each progress display was shown (see
  // TZellISOCompressForm); empty in the program.
  std::function<void(const app::ProgressDisplay&)> after_progress_shown;

  void reject() override;

 signals:
  void runEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class WorkerCalls;

  void update_decompress_button();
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
  QLabel* warning_;
  QPushButton* decompress_button_;
  QPushButton* close_button_;
  QProgressBar* gauge_;

  app::RunFields fields_;
  std::unique_ptr<WorkerCalls> calls_;
  std::unique_ptr<app::DecompressWorker> worker_;
  ToolRun* run_;
};

}  // namespace corv::ui
