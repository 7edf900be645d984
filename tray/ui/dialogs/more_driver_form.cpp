#include "tray/ui/dialogs/more_driver_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tray/app/texts.h"
#include "tray/ui/dialogs/dialog_text.h"

namespace corv::ui {

TMoreDriverForm::TMoreDriverForm(app::Zvxdapi& driver, QWidget* parent)
    : QDialog(parent), driver_(driver), model_(app::DriveCountDialog::create(driver)) {
  setObjectName("TMoreDriverForm");
  setWindowTitle(qt_text(app::texts::kDriveCountCaption));
  auto* label = new QLabel(qt_text(app::texts::kDriveCountLabel), this);
  label->setObjectName("Label1");
  DriveComboBox_ = new QComboBox(this);
  DriveComboBox_->setObjectName("DriveComboBox");
  DriveComboBox_->setEditable(false);
  for (const app::DriveCountItem& item : model_.items()) {
    DriveComboBox_->addItem(qt_text(item.text), QVariant::fromValue(item.value));
  }
  DriveComboBox_->setCurrentIndex(model_.selected() ? static_cast<int>(*model_.selected()) : -1);
  ok_button_ = new QPushButton(tr("OK"), this);
  ok_button_->setObjectName("BitBtn2");
  ok_button_->setDefault(true);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName("BitBtn1");

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(DriveComboBox_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_button_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttons);

  connect(DriveComboBox_, &QComboBox::currentIndexChanged, this, &TMoreDriverForm::selection_changed);
  connect(ok_button_, &QPushButton::clicked, this, &TMoreDriverForm::accept);
  connect(cancel, &QPushButton::clicked, this, &TMoreDriverForm::reject);
  ok_button_->setEnabled(model_.ok_enabled());
}

void TMoreDriverForm::selection_changed(int index) {
  model_.select(index >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(index)) : std::nullopt);
  ok_button_->setEnabled(model_.ok_enabled());
}

void TMoreDriverForm::accept() {
  if (!model_.ok_enabled()) return;
  model_.accept(driver_);
  QDialog::accept();
}

}  // namespace corv::ui
