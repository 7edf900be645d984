/*
 * Builds the compress window on ToolWindow: source and output rows, an optional password pair, the
 * advanced codec group and the shared run controls. The action button checks the passwords and
 * codec options, stores the options in codec_, creates an app::CompressWorker over calls_ and
 * fields_ and starts it with start_run. The worker reaches the window only through WorkerCalls;
 * finish_run releases the worker and turns the shared result into the outcome ToolWindow shows.
 */
#include "tray/ui/forms/compress/compress_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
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
#include "tray/ui/text/qt_text.h"
#include "tray/ui/forms/compress/advanced_codec_group.h"
#include "tray/ui/forms/compress/compress_form_texts.h"
#include "tray/ui/prompts/prompts.h"

namespace corv::ui {

using namespace app::worker_texts;

// The worker's synchronised calls: each runs on the window's thread.
class TZellISOCompressForm::WorkerCalls final : public app::CompressUi {
 public:
  // The form owns this object through calls_; each worker that uses it is released in finish_run.
  explicit WorkerCalls(TZellISOCompressForm& form) : form_(form) {}

  app::CompressInputs read_inputs() override {
    // All inputs are read in one blocking call on the window's thread, so the worker gets them
    // together.
    return call_on_main_thread(&form_, [this] {
      app::CompressInputs inputs;
      inputs.source = utf8(form_.source_.edit->text());
      inputs.target = utf8(form_.target_.edit->currentText());
      inputs.protect = form_.password_box_->isChecked();
      // The password is read only when protection is on; otherwise it stays at its default.
      if (inputs.protect) inputs.password = utf8(form_.password_edit_->text());
      // codec_ was set by start_compress before the run began; the worker never reads the group's
      // controls.
      inputs.codec = form_.codec_;
      return inputs;
    });
  }

  bool confirm_overwrite(const std::string& question) override { return confirm_overwrite_on(form_, question); }

  void show_progress(const app::ProgressDisplay& display) override { form_.show_run_progress(display); }

 private:
  TZellISOCompressForm& form_;
};

TZellISOCompressForm::TZellISOCompressForm(QWidget* parent) : ToolWindow(parent) {
  setObjectName("TZellISOCompressForm");
  setWindowTitle(qtext(kCompressDialogCaption));

  source_ = make_source_group(this);
  target_ = make_output_group(this);

  password_group_ = new QGroupBox(this);
  password_group_->setObjectName("GroupBox1");
  password_box_ = new QCheckBox(qtext(kEnablePassword), password_group_);
  password_box_->setObjectName("PwdCheckBox");
  password_label_ = new QLabel(qtext(kPasswordLabel), password_group_);
  password_label_->setObjectName("Label1");
  password_edit_ = new QLineEdit(password_group_);
  password_edit_->setObjectName("PwdEdit");
  confirm_label_ = new QLabel(qtext(kConfirmPasswordLabel), password_group_);
  confirm_label_->setObjectName("Label2");
  confirm_edit_ = new QLineEdit(password_group_);
  confirm_edit_->setObjectName("CPwdEdit");
  for (QLineEdit* edit : {password_edit_, confirm_edit_}) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(int(kCompressPasswordMaxLength));
  }
  auto* password_grid = new QGridLayout(password_group_);
  password_grid->addWidget(password_box_, 0, 0, 1, 2);
  password_grid->addWidget(password_label_, 1, 0);
  password_grid->addWidget(password_edit_, 1, 1);
  password_grid->addWidget(confirm_label_, 2, 0);
  password_grid->addWidget(confirm_edit_, 2, 1);

  advanced_ = new AdvancedCodecGroup(this);

  QHBoxLayout* buttons = make_run_controls(qtext(kCompressButton));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(source_.group);
  layout->addWidget(target_.group);
  layout->addWidget(password_group_);
  layout->addWidget(advanced_);
  layout->addWidget(gauge());
  layout->addLayout(buttons);
  setMinimumWidth(460);

  connect(source_.edit, &QLineEdit::textChanged, this, &TZellISOCompressForm::update_action_button);
  connect(target_.edit, &QComboBox::editTextChanged, this, &TZellISOCompressForm::update_action_button);
  connect(password_edit_, &QLineEdit::textChanged, this, &TZellISOCompressForm::update_action_button);
  connect(confirm_edit_, &QLineEdit::textChanged, this, &TZellISOCompressForm::update_action_button);
  // Connected to clicked, so setChecked from code does not reach apply_password_box; the
  // constructor calls it once for the initial state.
  connect(password_box_, &QCheckBox::clicked, this, &TZellISOCompressForm::apply_password_box);
  connect(source_.button, &QToolButton::clicked, this, &TZellISOCompressForm::choose_source);
  connect(target_.button, &QToolButton::clicked, this, &TZellISOCompressForm::choose_target);
  connect(action_button(), &QPushButton::clicked, this, &TZellISOCompressForm::start_compress);

  // Created before any run can start, since start_compress hands it to each worker.
  calls_ = std::make_unique<WorkerCalls>(*this);
  apply_password_box();
}

// Cancels and waits here, while worker_ and calls_ still exist; ToolWindow's destructor runs only
// after they are gone.
TZellISOCompressForm::~TZellISOCompressForm() { cancel_and_wait(); }

void TZellISOCompressForm::apply_password_box() {
  const bool on = password_box_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{password_edit_, confirm_edit_, password_label_, confirm_label_})
    w->setEnabled(on);
  update_action_button();
}

void TZellISOCompressForm::update_action_button() {
  // During a run the button stays disabled whatever the edits do; end_run calls this again once
  // running() is false.
  if (running()) return;
  // With protection on, both fields must hold text; whether they match is checked only when the
  // run starts.
  const bool passwords = !password_box_->isChecked() ||
                         (!password_edit_->text().isEmpty() && !confirm_edit_->text().isEmpty());
  action_button()->setEnabled(!source_.edit->text().isEmpty() && !target_.edit->currentText().isEmpty() &&
                               passwords);
}

void TZellISOCompressForm::choose_source() {
  const std::optional<QString> chosen = prompts().open_file(this, qtext(kCompressOpenTitle),
                                                            qt_file_filter(kCompressOpenFilter), source_.edit->text());
  if (!chosen) return;
  source_.edit->setText(*chosen);
  // Choosing a source replaces the output with the target app::proposed_uif_target derives from
  // it, overwriting any typed output.
  target_.edit->setEditText(qtext(app::proposed_uif_target(utf8(*chosen))));
  update_action_button();
}

void TZellISOCompressForm::choose_target() {
  const std::optional<QString> chosen =
      prompts().save_file(this, QString(), qt_file_filter(kCompressSaveFilter), target_.edit->currentText());
  if (!chosen) return;
  QString path = *chosen;
  // The save dialog's default extension, for a name typed without one.
  if (!path.section('/', -1).contains('.')) path += "." + qtext(kCompressSaveExtension);
  target_.edit->setEditText(path);
  update_action_button();
}

void TZellISOCompressForm::set_inputs_enabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{source_.group, target_.group, source_.button, source_.edit,
                                                    target_.button, target_.edit, password_box_, advanced_})
    w->setEnabled(enabled);
  if (enabled) {
    // Re-enabling goes through apply_password_box, so the password fields come back only when the
    // box is checked.
    apply_password_box();
  } else {
    for (QWidget* w :
         std::initializer_list<QWidget*>{password_edit_, confirm_edit_, password_label_, confirm_label_})
      w->setEnabled(false);
  }
}

void TZellISOCompressForm::start_compress() {
  if (running()) return;
  // A mismatch is reported before any worker exists, so the window stays idle.
  if (password_box_->isChecked() && password_edit_->text() != confirm_edit_->text()) {
    prompts().message(this, MessageKind::error, qtext(kCaptionErrorMixedCase), qtext(kPasswordMismatch),
                      MessageButtons::ok);
    return;
  }
  const std::optional<app::CompressCodecOptions> codec = advanced_->codec_options();
  if (!codec) {
    prompts().message(this, MessageKind::error, qtext(kCaptionErrorMixedCase),
                      qtext(compress_form_texts::kBadBlockSize), MessageButtons::ok);
    return;
  }
  codec_ = *codec;
  // Each run gets a fresh worker bound to calls_ and fields_; start_run clears fields_ before the
  // thread starts.
  worker_ = std::make_unique<app::CompressWorker>(*calls_, fields_);
  start_run([worker = worker_.get()] { worker->run(); });
}

app::RunOutcome TZellISOCompressForm::finish_run() {
  // The worker is released first, after its thread has ended; the outcome then comes from the
  // result and cancel flag it left in fields_.
  worker_.reset();
  return app::compress_outcome(fields_.result.load(), fields_.cancel_requested());
}

}  // namespace corv::ui
