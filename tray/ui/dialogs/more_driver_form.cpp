/*
 * Fills a non-editable combo box with the drive counts app::DriveCountDialog offers and keeps the
 * model's selection and OK's enabled state in step with it. The model is built from the driver in
 * the initializer list, so its items and preselection exist before the combo box is filled; on
 * accept the model is handed the driver to send the chosen count.
 */
#include "tray/ui/dialogs/more_driver_form.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "tray/app/texts.h"
#include "tray/ui/dialogs/field_dialog_layout.h"
#include "tray/ui/text/qt_text.h"

namespace corv::ui {

TMoreDriverForm::TMoreDriverForm(app::Zvxdapi& driver, QWidget* parent)
    : QDialog(parent), driver_(driver), model_(app::DriveCountDialog::create(driver)) {
  setObjectName("TMoreDriverForm");
  setWindowTitle(qtext(app::texts::kDriveCountCaption));
  auto* label = new QLabel(qtext(app::texts::kDriveCountLabel), this);
  label->setObjectName("Label1");
  DriveComboBox_ = new QComboBox(this);
  DriveComboBox_->setObjectName("DriveComboBox");
  DriveComboBox_->setEditable(false);
  for (const app::DriveCountItem& item : model_.items()) {
    DriveComboBox_->addItem(qtext(item.text), QVariant::fromValue(item.value));
  }
  // No preselection maps to index -1, which leaves the combo box empty; the signal is connected
  // only afterwards, so this initial index does not reach selection_changed.
  DriveComboBox_->setCurrentIndex(model_.selected() ? static_cast<int>(*model_.selected()) : -1);
  ok_button_ = lay_out_field_dialog(*this, label, DriveComboBox_, "BitBtn2", "BitBtn1").ok;

  connect(DriveComboBox_, &QComboBox::currentIndexChanged, this, &TMoreDriverForm::selection_changed);
  connect(ok_button_, &QPushButton::clicked, this, &TMoreDriverForm::accept);
  ok_button_->setEnabled(model_.ok_enabled());
}

void TMoreDriverForm::selection_changed(int index) {
  model_.select(index >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(index)) : std::nullopt);
  ok_button_->setEnabled(model_.ok_enabled());
}

void TMoreDriverForm::accept() {
  // Without a selection the model allows, nothing is sent and the dialog stays open.
  if (!model_.ok_enabled()) return;
  model_.accept(driver_);
  QDialog::accept();
}

}  // namespace corv::ui
