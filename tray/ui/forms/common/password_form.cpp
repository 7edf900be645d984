/*
 * Builds the UIF password prompt with its own layout: a masked edit limited to kMaxPasswordLength
 * characters above a right-aligned OK and Cancel. OK is the default button and is enabled only
 * while the edit holds text, so it can accept only with a password present; Cancel rejects.
 */
#include "tray/ui/forms/common/password_form.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corv::ui {

namespace {
constexpr int kMaxPasswordLength = 128;  // [characters]
}

UifPasswordForm::UifPasswordForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TZellInputPasswordForm");
  setWindowTitle("Input Password");
  edit_ = new QLineEdit(this);
  edit_->setObjectName("PwdEdit");
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setMaxLength(kMaxPasswordLength);
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("OKBitBtn");
  ok_->setDefault(true);
  ok_->setEnabled(false);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("CancelBitBtn");
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) { ok_->setEnabled(!text.isEmpty()); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The stretch pushes the two buttons to the right edge.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(edit_);
  layout->addLayout(buttons);
}

QString UifPasswordForm::password() const { return edit_->text(); }

}  // namespace corv::ui
