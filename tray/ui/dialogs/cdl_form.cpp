#include "tray/ui/dialogs/cdl_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tray/app/texts.h"
#include "tray/ui/dialogs/dialog_text.h"

namespace corv::ui {

TZellCDLForm::TZellCDLForm(app::DriveLetterDialog model, QWidget* parent) : QDialog(parent), model_(std::move(model)) {
  setObjectName("TZellCDLForm");
  setWindowTitle(qt_text(app::texts::kDriveLetterCaption));
  auto* label = new QLabel(qt_text(app::texts::kDriveLetterLabel), this);
  label->setObjectName("Label1");
  DLComboBox_ = new QComboBox(this);
  DLComboBox_->setObjectName("DLComboBox");
  DLComboBox_->setEditable(false);
  for (const app::DriveLetterItem& item : model_.items()) {
    DLComboBox_->addItem(qt_text(item.text), QVariant::fromValue(static_cast<int>(item.letter)));
  }
  DLComboBox_->setCurrentIndex(model_.selected() ? static_cast<int>(*model_.selected()) : -1);
  ok_button_ = new QPushButton(tr("OK"), this);
  ok_button_->setObjectName("OkBitBtn");
  ok_button_->setDefault(true);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName("BitBtn2");

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(DLComboBox_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_button_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttons);

  connect(DLComboBox_, &QComboBox::currentIndexChanged, this, &TZellCDLForm::selection_changed);
  connect(ok_button_, &QPushButton::clicked, this, &TZellCDLForm::accept);
  connect(cancel, &QPushButton::clicked, this, &TZellCDLForm::reject);
  ok_button_->setEnabled(model_.ok_enabled());
}

void TZellCDLForm::selection_changed(int index) {
  model_.select(index >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(index)) : std::nullopt);
  ok_button_->setEnabled(model_.ok_enabled());
}

void TZellCDLForm::accept() {
  if (!model_.accept()) return;
  QDialog::accept();
}

}  // namespace corv::ui
