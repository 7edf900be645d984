/*
 * Shows the mount flow's errors, password question and verify progress as windows owned by owner_.
 * At most one verify window exists at a time, and destruction closes any that is still open.
 */
#include "tray/ui/tray/qt_mount_ui.h"

#include <QCoreApplication>

#include "tray/ui/text/qt_text.h"
#include "tray/ui/dialogs/input_password_form.h"
#include "tray/ui/dialogs/uif_verify_proc_form.h"
#include "tray/ui/prompts/prompts.h"

namespace corv::ui {

QtMountUi::~QtMountUi() { verify_closed(); }

void QtMountUi::show_error(std::string_view caption, std::string_view text) {
  prompts().message(owner_, MessageKind::error, qtext(caption), qtext(text), MessageButtons::ok);
}

// Earlier failures are not shown. A cancelled dialog returns nullopt, and the password is returned
// as UTF-8.
std::optional<std::string> QtMountUi::ask_password(unsigned /*failed_attempts*/) {
  TZellInputPasswordForm form(owner_);
  if (prompts().run_modal(form) != QDialog::Accepted) return std::nullopt;
  return form.password().toStdString();
}

void QtMountUi::verify_opened() {
  verify_closed();
  verify_form_ = new TZellUIFVerifyProcForm(owner_);
  // The form is kept from deleting itself on close, so verify_closed's delete is the only
  // deletion. QPointer becomes null if the owner destroys the form first.
  verify_form_->setAttribute(Qt::WA_DeleteOnClose, false);
  verify_form_->show();
}

void QtMountUi::verify_progress(uint64_t total_sectors, uint64_t processed_sectors) {
  if (verify_form_ == nullptr) return;
  verify_form_->set_progress(total_sectors, processed_sectors);
  // The check runs on the main thread: let the window repaint.
  QCoreApplication::processEvents();
}

void QtMountUi::verify_closed() {
  delete verify_form_.data();
  verify_form_ = nullptr;
}

}  // namespace corv::ui
