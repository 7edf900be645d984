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

class TZellISODecompressForm::WorkerCalls final : public app::DecompressUi {
 public:
  explicit WorkerCalls(TZellISODecompressForm& form) : form_(form) {}

  app::DecompressInputs read_inputs() override {
    return call_on_main_thread(&form_, [this] {
      return app::DecompressInputs{utf8(form_.source_edit_->text()), utf8(form_.target_edit_->currentText())};
    });
  }

  bool confirm_overwrite(const std::string& question) override { return confirm_overwrite_on(form_, question); }

  std::optional<std::string> ask_password() override {
    return call_on_main_thread(&form_, [this]() -> std::optional<std::string> {
      TZellInputPasswordForm prompt(&form_);
      if (prompts().run_modal(prompt) != QDialog::Accepted) return std::nullopt;
      return utf8(prompt.password());
    });
  }

  void show_progress(const app::ProgressDisplay& display) override { form_.show_run_progress(display); }

 private:
  TZellISODecompressForm& form_;
};

TZellISODecompressForm::TZellISODecompressForm(QWidget* parent) : ToolWindow(parent) {
  setObjectName("TZellISODecompressForm");
  setWindowTitle(qtext(kDecompressDialogCaption));

  const SourceGroup source = make_source_group(this);
  source_group_ = source.group;
  source_edit_ = source.edit;
  source_button_ = source.button;
  const OutputGroup target = make_output_group(this);
  target_group_ = target.group;
  target_edit_ = target.edit;
  target_button_ = target.button;

  warning_ = new QLabel(qtext(kDecompressWarning), this);
  warning_->setObjectName("Label1");
  warning_->setWordWrap(true);

  QHBoxLayout* buttons = make_run_controls(qtext(kDecompressButton));
  action_button()->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(source_group_);
  layout->addWidget(target_group_);
  layout->addWidget(warning_);
  layout->addWidget(gauge());
  layout->addLayout(buttons);
  setMinimumWidth(460);

  connect(source_edit_, &QLineEdit::textChanged, this, &TZellISODecompressForm::update_action_button);
  connect(target_edit_, &QComboBox::editTextChanged, this, &TZellISODecompressForm::update_action_button);
  connect(source_button_, &QToolButton::clicked, this, &TZellISODecompressForm::choose_source);
  connect(target_button_, &QToolButton::clicked, this, &TZellISODecompressForm::choose_target);
  connect(action_button(), &QPushButton::clicked, this, &TZellISODecompressForm::start_decompress);
  calls_ = std::make_unique<WorkerCalls>(*this);
}

TZellISODecompressForm::~TZellISODecompressForm() { cancel_and_wait(); }

void TZellISODecompressForm::update_action_button() {
  if (running()) return;
  action_button()->setEnabled(!source_edit_->text().isEmpty() && !target_edit_->currentText().isEmpty());
}

void TZellISODecompressForm::choose_source() {
  const std::optional<QString> chosen =
      prompts().open_file(this, qtext(decompress_form_texts::kOpenTitle), qt_file_filter(kDecompressOpenFilter),
                          source_edit_->text());
  if (!chosen) return;
  source_edit_->setText(*chosen);
  target_edit_->setEditText(qtext(app::proposed_decompress_output(utf8(*chosen))));
  update_action_button();
}

void TZellISODecompressForm::choose_target() {
  const std::optional<QString> chosen =
      prompts().save_file(this, QString(), qt_file_filter(kDecompressSaveFilter), target_edit_->currentText());
  if (!chosen) return;
  target_edit_->setEditText(*chosen);
  update_action_button();
}

void TZellISODecompressForm::set_inputs_enabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{source_group_, target_group_, source_button_, source_edit_,
                                                    target_button_, target_edit_})
    w->setEnabled(enabled);
}

void TZellISODecompressForm::start_decompress() {
  if (running()) return;
  worker_ = std::make_unique<app::DecompressWorker>(*calls_, fields_);
  start_run([worker = worker_.get()] { worker->run(); });
}

app::RunOutcome TZellISODecompressForm::finish_run() {
  worker_.reset();
  return app::decompress_outcome(fields_.result.load(), fields_.cancel_requested());
}

}  // namespace corv::ui
