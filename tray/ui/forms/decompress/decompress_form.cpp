/*
 * Shows the window that decompresses a UIF image and runs the decompress worker for it. The worker
 * is created anew in start_decompress, given calls_ and the shared fields_, and started through
 * ToolWindow's start_run. finish_run destroys it and turns fields_.result and the cancel flag into
 * the run's outcome. WorkerCalls is the worker's only way back into the window; it holds a
 * reference to the form and lives as long as the form. The Decompress button is enabled only when
 * both paths are non-empty and no run is going.
 */
#include "tray/ui/forms/decompress/decompress_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "tray/app/texts.h"
#include "tray/app/workers/output_paths.h"
#include "tray/app/workers/run_outcome.h"
#include "tray/app/workers/worker_texts.h"
#include "tray/ui/forms/common/file_groups.h"
#include "tray/ui/forms/common/main_thread_call.h"
#include "tray/ui/forms/common/run_calls.h"
#include "tray/ui/dialogs/input_password_form.h"
#include "tray/ui/text/qt_text.h"
#include "tray/ui/forms/decompress/decompress_form_texts.h"
#include "tray/ui/prompts/prompts.h"

namespace corv::ui {

using namespace app::worker_texts;

// Implements DecompressUi over the form. The worker calls these methods from its own thread, so
// each one reaches the widgets through call_on_main_thread or through a ToolWindow helper.
class TZellISODecompressForm::WorkerCalls final : public app::DecompressUi {
 public:
  explicit WorkerCalls(TZellISODecompressForm& form) : form_(form) {}

  app::DecompressInputs read_inputs() override {
    // Both paths are read in one trip to the window's thread, because Qt widgets may only be
    // touched there, and are converted to UTF-8 for the worker.
    return call_on_main_thread(&form_, [this] {
      return app::DecompressInputs{utf8(form_.source_.edit->text()), utf8(form_.target_.edit->currentText())};
    });
  }

  // Asks through the shared confirm_overwrite_on helper, with this form as the owner window.
  bool confirm_overwrite(const std::string& question) override { return confirm_overwrite_on(form_, question); }

  // Any result other than Accepted gives nullopt, so closing the prompt counts the same as
  // cancelling it. An accepted empty password is returned as an empty string, not as nullopt.
  std::optional<std::string> ask_password() override {
    return call_on_main_thread(&form_, [this]() -> std::optional<std::string> {
      TZellInputPasswordForm prompt(&form_);
      if (prompts().run_modal(prompt) != QDialog::Accepted) return std::nullopt;
      return utf8(prompt.password());
    });
  }

  // Progress goes straight to ToolWindow's gauge display; this form does no scaling of its own.
  void show_progress(const app::ProgressDisplay& display) override { form_.show_run_progress(display); }

 private:
  TZellISODecompressForm& form_;
};

TZellISODecompressForm::TZellISODecompressForm(QWidget* parent) : ToolWindow(parent) {
  setObjectName("TZellISODecompressForm");
  setWindowTitle(qtext(kDecompressDialogCaption));

  source_ = make_source_group(this);
  target_ = make_output_group(this);

  warning_ = new QLabel(qtext(kDecompressWarning), this);
  warning_->setObjectName("Label1");
  warning_->setWordWrap(true);

  QHBoxLayout* buttons = make_run_controls(qtext(kDecompressButton));
  // Both paths start empty, so the button stays off until update_action_button finds text in both.
  action_button()->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(source_.group);
  layout->addWidget(target_.group);
  layout->addWidget(warning_);
  layout->addWidget(gauge());
  layout->addLayout(buttons);
  setMinimumWidth(460);

  // Typing and browsing both recheck the button, since either one can empty or fill a path.
  connect(source_.edit, &QLineEdit::textChanged, this, &TZellISODecompressForm::update_action_button);
  connect(target_.edit, &QComboBox::editTextChanged, this, &TZellISODecompressForm::update_action_button);
  connect(source_.button, &QToolButton::clicked, this, &TZellISODecompressForm::choose_source);
  connect(target_.button, &QToolButton::clicked, this, &TZellISODecompressForm::choose_target);
  connect(action_button(), &QPushButton::clicked, this, &TZellISODecompressForm::start_decompress);
  // calls_ is made once and reused by every run; each worker only borrows it.
  calls_ = std::make_unique<WorkerCalls>(*this);
}

// Called first in the destructor, before calls_, worker_ and the groups are destroyed, because a
// running worker reaches them through WorkerCalls.
TZellISODecompressForm::~TZellISODecompressForm() { cancel_and_wait(); }

void TZellISODecompressForm::update_action_button() {
  // During a run the button keeps the state the run gave it.
  if (running()) return;
  action_button()->setEnabled(!source_.edit->text().isEmpty() && !target_.edit->currentText().isEmpty());
}

void TZellISODecompressForm::choose_source() {
  const std::optional<QString> chosen =
      prompts().open_file(this, qtext(decompress_form_texts::kOpenTitle), qt_file_filter(kDecompressOpenFilter),
                          source_.edit->text());
  if (!chosen) return;
  source_.edit->setText(*chosen);
  // Choosing a source replaces any typed target with a name proposed from the source path.
  target_.edit->setEditText(qtext(app::proposed_decompress_output(utf8(*chosen))));
  update_action_button();
}

void TZellISODecompressForm::choose_target() {
  const std::optional<QString> chosen =
      prompts().save_file(this, QString(), qt_file_filter(kDecompressSaveFilter), target_.edit->currentText());
  if (!chosen) return;
  target_.edit->setEditText(*chosen);
  update_action_button();
}

void TZellISODecompressForm::set_inputs_enabled(bool enabled) {
  // The groups, their buttons and their edits are each switched explicitly.
  for (QWidget* w : std::initializer_list<QWidget*>{source_.group, target_.group, source_.button, source_.edit,
                                                    target_.button, target_.edit})
    w->setEnabled(enabled);
}

void TZellISODecompressForm::start_decompress() {
  if (running()) return;
  // Each run gets a fresh worker. The thread lambda holds only a raw pointer, so worker_ must stay
  // alive until finish_run resets it.
  worker_ = std::make_unique<app::DecompressWorker>(*calls_, fields_);
  start_run([worker = worker_.get()] { worker->run(); });
}

app::RunOutcome TZellISODecompressForm::finish_run() {
  // The worker is freed first; the outcome depends only on fields_, which the form owns.
  worker_.reset();
  return app::decompress_outcome(fields_.result.load(), fields_.cancel_requested());
}

}  // namespace corv::ui
