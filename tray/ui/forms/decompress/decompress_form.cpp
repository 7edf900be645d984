#include "tray/ui/forms/decompress/decompress_form.h"

#include <QCloseEvent>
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
#include "tray/ui/forms/common/tool_run.h"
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

  void show_progress(const app::ProgressDisplay& display) override {
    show_progress_on(form_, *form_.gauge_, display);
    if (form_.after_progress_shown) form_.after_progress_shown(display);
  }

 private:
  TZellISODecompressForm& form_;
};

TZellISODecompressForm::TZellISODecompressForm(QWidget* parent) : QDialog(parent) {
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

  gauge_ = new QProgressBar(this);
  gauge_->setObjectName("CompressGauge");
  gauge_->setTextVisible(false);
  gauge_->setVisible(false);

  decompress_button_ = new QPushButton(qtext(kDecompressButton), this);
  decompress_button_->setObjectName("CompressBitBtn");
  decompress_button_->setDefault(true);
  decompress_button_->setEnabled(false);
  close_button_ = new QPushButton(qtext(kCloseButton), this);
  close_button_->setObjectName("CloseBitBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(decompress_button_);
  buttons->addWidget(close_button_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(source_group_);
  layout->addWidget(target_group_);
  layout->addWidget(warning_);
  layout->addWidget(gauge_);
  layout->addLayout(buttons);
  setMinimumWidth(460);

  connect(source_edit_, &QLineEdit::textChanged, this, &TZellISODecompressForm::update_decompress_button);
  connect(target_edit_, &QComboBox::editTextChanged, this, &TZellISODecompressForm::update_decompress_button);
  connect(source_button_, &QToolButton::clicked, this, &TZellISODecompressForm::choose_source);
  connect(target_button_, &QToolButton::clicked, this, &TZellISODecompressForm::choose_target);
  connect(decompress_button_, &QPushButton::clicked, this, &TZellISODecompressForm::start_run);
  connect(close_button_, &QPushButton::clicked, this, [this] {
    if (running()) {
      fields_.request_cancel();
      close_button_->setEnabled(false);
    } else {
      reject();
    }
  });
  calls_ = std::make_unique<WorkerCalls>(*this);
  run_ = new ToolRun(this);
}

TZellISODecompressForm::~TZellISODecompressForm() { cancel_and_wait(); }

bool TZellISODecompressForm::running() const { return run_->running(); }

void TZellISODecompressForm::update_decompress_button() {
  if (running()) return;
  decompress_button_->setEnabled(!source_edit_->text().isEmpty() && !target_edit_->currentText().isEmpty());
}

void TZellISODecompressForm::choose_source() {
  const std::optional<QString> chosen =
      prompts().open_file(this, qtext(decompress_form_texts::kOpenTitle), qt_file_filter(kDecompressOpenFilter),
                          source_edit_->text());
  if (!chosen) return;
  source_edit_->setText(*chosen);
  target_edit_->setEditText(qtext(app::proposed_decompress_output(utf8(*chosen))));
  update_decompress_button();
}

void TZellISODecompressForm::choose_target() {
  const std::optional<QString> chosen =
      prompts().save_file(this, QString(), qt_file_filter(kDecompressSaveFilter), target_edit_->currentText());
  if (!chosen) return;
  target_edit_->setEditText(*chosen);
  update_decompress_button();
}

void TZellISODecompressForm::set_inputs_enabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{source_group_, target_group_, source_button_, source_edit_,
                                                    target_button_, target_edit_})
    w->setEnabled(enabled);
}

void TZellISODecompressForm::start_run() {
  if (running()) return;
  gauge_->setRange(0, 100);
  gauge_->setValue(0);
  gauge_->setVisible(true);
  fields_.clear();
  decompress_button_->setEnabled(false);
  close_button_->setEnabled(true);
  close_button_->setText("Cancel");
  set_inputs_enabled(false);

  worker_ = std::make_unique<app::DecompressWorker>(*calls_, fields_);
  run_->start([worker = worker_.get()] { worker->run(); }, [this] { end_run(); });
}

void TZellISODecompressForm::end_run() {
  worker_.reset();
  gauge_->setVisible(false);
  decompress_button_->setEnabled(true);
  close_button_->setText(qtext(kCloseButton));
  close_button_->setEnabled(true);
  set_inputs_enabled(true);
  show_outcome(*this, app::decompress_outcome(fields_.result.load(), fields_.cancel_requested()));
  fields_.clear();
  update_decompress_button();
  emit runEnded();
}

void TZellISODecompressForm::cancel_and_wait() {
  if (!run_->running()) return;
  fields_.request_cancel();
  run_->finish_now();
}

void TZellISODecompressForm::reject() {
  cancel_and_wait();
  QDialog::reject();
}

void TZellISODecompressForm::closeEvent(QCloseEvent* event) {
  cancel_and_wait();
  QDialog::closeEvent(event);
}

}  // namespace corv::ui
