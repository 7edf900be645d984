#include "tray/ui/dialogs/input_password_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tray/app/texts.h"
#include "tray/ui/dialogs/dialog_text.h"

namespace corv::ui {

TZellInputPasswordForm::TZellInputPasswordForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TZellInputPasswordForm");
  setWindowTitle(qt_text(app::texts::kPasswordFormCaption));
  auto* label = new QLabel(qt_text(app::texts::kPasswordLabel), this);
  label->setObjectName("Label1");
  password_edit_ = new QLineEdit(this);
  password_edit_->setObjectName("PasswordEdit");
  password_edit_->setEchoMode(QLineEdit::Password);
  password_edit_->setStyleSheet(
      QStringLiteral("lineedit-password-character: %1;").arg(int(app::texts::kPasswordMaskCharacter)));
  password_edit_->setMaxLength(static_cast<int>(app::texts::kPasswordMaxLength));
  ok_button_ = new QPushButton(tr("OK"), this);
  ok_button_->setObjectName("OkBitBtn");
  ok_button_->setDefault(true);
  ok_button_->setEnabled(false);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName("CancelBitBtn");

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(password_edit_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_button_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttons);

  connect(password_edit_, &QLineEdit::textChanged, this,
          [this](const QString& text) { ok_button_->setEnabled(!text.isEmpty()); });
  connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TZellInputPasswordForm::password() const { return password_edit_->text(); }

}  // namespace corv::ui
