/*
 * Runs the CD image maker for the choices in the options window and shows its progress. The
 * constructor copies those choices into an ImageRun and starts app::make_image on a ToolRun thread
 * at once. Gauge updates and track selection come from that thread and are sent to the window's
 * thread with call_on_main_thread. When the thread ends, end_run sets may_close_, wipes the
 * password and closes the window with the result. reject and closeEvent refuse to close the window
 * until may_close_ is set.
 */
#include "tray/ui/forms/make_image/cdrom_progress_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "shared/crypto/secure_clear.h"
#include "tray/app/imaging/read_results.h"
#include "tray/ui/forms/common/main_thread_call.h"
#include "tray/ui/text/qt_text.h"
#include "tray/ui/forms/common/tool_run.h"
#include "tray/ui/forms/make_image/make_from_cdrom_form.h"
#include "tray/ui/forms/make_image/make_image_texts.h"
#include "tray/ui/forms/make_image/sel_session_form.h"
#include "tray/ui/prompts/prompts.h"

namespace corv::ui {

using namespace make_image_texts;

TISOCDRomProgressForm::TISOCDRomProgressForm(const TISOMakeFromCDRomForm& options, app::DeviceLayer& layer,
                                             const app::CDC_CDROM_INFO& drive, QWidget* parent)
    : QDialog(parent) {
  setObjectName("TISOCDRomProgressForm");
  setWindowTitle(qtext(kProgressCaption));
  gauge_ = new QProgressBar(this);
  gauge_->setObjectName("ExtractProgressBar");
  gauge_->setRange(0, 100);
  gauge_->setValue(0);
  cancel_ = new QPushButton(qtext(kCancel), this);
  cancel_->setObjectName("CancelBitBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gauge_);
  layout->addLayout(buttons);
  setMinimumWidth(360);
  // Cancel only asks the run to stop and disables itself; the window stays open until end_run.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    run_->fields.request_cancel();
    cancel_->setEnabled(false);
  });

  // The gauge in [sectors]; QProgressBar holds ints, so large ranges are
  // scaled down alike.
  run_ = std::make_unique<app::ImageRun>(layer, drive.handle, [this](const app::GaugeUpdate& update) {
    // Example: with a maximum of 5,000,000,000 the scale doubles 1→2→4 until 1,250,000,000 fits in
    // an int. The range and the position are both divided by 4, and the position is first clamped
    // to the maximum so the bar never overflows.
    call_on_main_thread(this, [this, update] {
      uint64_t scale = 1;
      while (update.maximum / scale > uint64_t(INT32_MAX)) scale *= 2;
      gauge_->setRange(int(update.minimum / scale), int(update.maximum / scale));
      gauge_->setValue(int(std::min(update.position, update.maximum) / scale));
    });
  });
  run_->transfer_size = drive.value;
  run_->make_image = options.make_image();
  run_->format = options.format();
  run_->output_path = utf8(options.output_path());
  run_->password_flag = options.password_flag();
  // The password is copied only for a protected image; otherwise it stays empty and nothing needs
  // wiping.
  if (run_->password_flag) run_->password = utf8(options.password());
  // Called by the run when the disc has several sessions. It shows the multi-session notice, then
  // the selection dialog, and gives nullopt unless that dialog is accepted.
  run_->select_track = [this](const std::vector<app::CDC_TOC_DESC>& toc,
                              uint32_t capacity) -> std::optional<std::size_t> {
    return call_on_main_thread(this, [this, &toc, capacity]() -> std::optional<std::size_t> {
      prompts().message(this, MessageKind::information, qtext(kInformationCaption), qtext(app::kMultiSessionText),
                        MessageButtons::ok);
      TISOSelSessionForm selection(toc, capacity, this);
      if (prompts().run_modal(selection) != QDialog::Accepted) return std::nullopt;
      return selection.chosen_index();
    });
  };

  // The second callback, end_run, is the one place where the window starts to close.
  worker_ = new ToolRun(this);
  worker_->start([run = run_.get()] { app::make_image(*run); }, [this] { end_run(); });
}

TISOCDRomProgressForm::~TISOCDRomProgressForm() {
  // A thread still running holds a raw pointer to run_, so it is stopped before run_ is destroyed.
  if (worker_->running()) {
    run_->fields.request_cancel();
    worker_->finish_now();
  }
  // Wiped again here for the case where end_run never ran.
  if (!run_->password.empty()) secure_clear(run_->password.data(), run_->password.size());
}

bool TISOCDRomProgressForm::running() const { return !may_close_; }

void TISOCDRomProgressForm::end_run() {
  may_close_ = true;
  if (!run_->password.empty()) secure_clear(run_->password.data(), run_->password.size());
  // The window is Accepted only when the run was not cancelled and both results are 0. For
  // example, read 0 with a UIF result of 5 is Rejected.
  done(run_->cancelled() || run_->read_result() != 0 || run_->uif_result != 0 ? QDialog::Rejected
                                                                            : QDialog::Accepted);
}

void TISOCDRomProgressForm::reject() {
  // Escape answers like Cancel; the window closes only when the run has ended.
  if (!may_close_) {
    // The click goes through the Cancel button so its handler both asks the run to stop and
    // disables the button.
    cancel_->click();
    return;
  }
  QDialog::reject();
}

void TISOCDRomProgressForm::closeEvent(QCloseEvent* event) {
  if (!may_close_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace corv::ui
