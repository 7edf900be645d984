/*
 * Builds the password prompt: a label and a masked line edit laid out by lay_out_field_dialog,
 * whose OK button this form connects to accept. OK starts disabled and follows the edit's text, so
 * the dialog can only be accepted with a non-empty password, which password() then reads.
 */
#include "tray/ui/dialogs/input_password_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tray/app/texts.h"
#include "tray/ui/dialogs/field_dialog_layout.h"
#include "tray/ui/text/qt_text.h"

namespace corv::ui {

TZellInputPasswordForm::TZellInputPasswordForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TZellInputPasswordForm");
  setWindowTitle(qtext(app::texts::kPasswordFormCaption));
  auto* label = new QLabel(qtext(app::texts::kPasswordLabel), this);
  label->setObjectName("Label1");
  password_edit_ = new QLineEdit(this);
  password_edit_->setObjectName("PasswordEdit");
  password_edit_->setEchoMode(QLineEdit::Password);
  // The mask character arrives from the shared texts as a number, and the style sheet property
  // takes it as a character code.
  password_edit_->setStyleSheet(
      QStringLiteral("lineedit-password-character: %1;").arg(int(app::texts::kPasswordMaskCharacter)));
  password_edit_->setMaxLength(static_cast<int>(app::texts::kPasswordMaxLength));
  ok_button_ = lay_out_field_dialog(*this, label, password_edit_, "OkBitBtn", "CancelBitBtn").ok;
  ok_button_->setEnabled(false);

  connect(password_edit_, &QLineEdit::textChanged, this,
          [this](const QString& text) { ok_button_->setEnabled(!text.isEmpty()); });
  connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);
}

QString TZellInputPasswordForm::password() const { return password_edit_->text(); }

}  // namespace corv::ui
