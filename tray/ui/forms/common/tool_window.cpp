/*
 * Runs the idle and running cycle the tool windows share. start_run switches the controls to
 * running and hands the body to ToolRun; once the thread ends, ToolRun calls end_run on this
 * thread, which gets the outcome from the derived finish_run, restores the idle controls, shows
 * the outcome and emits runEnded. Rejecting or closing mid-run goes through cancel_and_wait, which
 * requests cancellation and waits.
 */
#include "tray/ui/forms/common/tool_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

#include "tray/app/workers/worker_texts.h"
#include "tray/ui/forms/common/run_calls.h"
#include "tray/ui/forms/common/tool_run.h"
#include "tray/ui/text/qt_text.h"

namespace corv::ui {

ToolWindow::ToolWindow(QWidget* parent) : QDialog(parent), run_(new ToolRun(this)) {}

bool ToolWindow::running() const { return run_->running(); }

QHBoxLayout* ToolWindow::make_run_controls(const QString& action) {
  gauge_ = new QProgressBar(this);
  gauge_->setObjectName("CompressGauge");
  gauge_->setTextVisible(false);
  gauge_->setVisible(false);

  action_button_ = new QPushButton(action, this);
  action_button_->setObjectName("CompressBitBtn");
  action_button_->setDefault(true);
  close_button_ = new QPushButton(qtext(app::worker_texts::kCloseButton), this);
  close_button_->setObjectName("CloseBitBtn");
  // While running, the button only requests cancellation and disables itself against repeated
  // requests; the window stays open and end_run re-enables the button.
  connect(close_button_, &QPushButton::clicked, this, [this] {
    if (running()) {
      fields_.request_cancel();
      close_button_->setEnabled(false);
    } else {
      reject();
    }
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(action_button_);
  buttons->addWidget(close_button_);
  return buttons;
}

void ToolWindow::start_run(std::function<void()> body) {
  gauge_->setRange(0, 100);
  gauge_->setValue(0);
  gauge_->setVisible(true);
  // Cleared before the worker starts, so an earlier run's result or cancel request does not carry
  // over.
  fields_.clear();
  action_button_->setEnabled(false);
  close_button_->setEnabled(true);
  close_button_->setText("Cancel");
  set_inputs_enabled(false);
  run_->start(std::move(body), [this] { end_run(); });
}

void ToolWindow::end_run() {
  const app::RunOutcome outcome = finish_run();
  gauge_->setVisible(false);
  action_button_->setEnabled(true);
  close_button_->setText(qtext(app::worker_texts::kCloseButton));
  close_button_->setEnabled(true);
  set_inputs_enabled(true);
  show_outcome(*this, outcome);
  fields_.clear();
  // ToolRun drops its thread before calling end_run, so running() is already false here and the
  // derived update is not skipped.
  update_action_button();
  emit runEnded();
}

void ToolWindow::show_run_progress(const app::ProgressDisplay& display) {
  show_progress_on(*this, *gauge_, display);
  if (after_progress_shown) after_progress_shown(display);
}

void ToolWindow::cancel_and_wait() {
  if (!run_->running()) return;
  fields_.request_cancel();
  run_->finish_now();
}

void ToolWindow::reject() {
  cancel_and_wait();
  QDialog::reject();
}

void ToolWindow::closeEvent(QCloseEvent* event) {
  cancel_and_wait();
  QDialog::closeEvent(event);
}

}  // namespace corv::ui
