/*
 * Shows a drive-letter dialog over a copy of app::DriveLetterDialog. The combo lists the model's
 * items in order, so a combo index is a model index. Each selection change is passed to the model,
 * which decides whether OK is enabled. accept lets the model confirm the choice before the dialog
 * closes.
 */
#include "tray/ui/dialogs/cdl_form.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "tray/app/texts.h"
#include "tray/ui/dialogs/field_dialog_layout.h"
#include "tray/ui/text/qt_text.h"

namespace corv::ui {

TZellCDLForm::TZellCDLForm(app::DriveLetterDialog model, QWidget* parent) : QDialog(parent), model_(std::move(model)) {
  setObjectName("TZellCDLForm");
  setWindowTitle(qtext(app::texts::kDriveLetterCaption));
  auto* label = new QLabel(qtext(app::texts::kDriveLetterLabel), this);
  label->setObjectName("Label1");
  DLComboBox_ = new QComboBox(this);
  DLComboBox_->setObjectName("DLComboBox");
  DLComboBox_->setEditable(false);
  for (const app::DriveLetterItem& item : model_.items()) {
    DLComboBox_->addItem(qtext(item.text), QVariant::fromValue(static_cast<int>(item.letter)));
  }
  // -1 when the model has no selection, which leaves the combo blank.
  DLComboBox_->setCurrentIndex(model_.selected() ? static_cast<int>(*model_.selected()) : -1);
  ok_button_ = lay_out_field_dialog(*this, label, DLComboBox_, "OkBitBtn", "BitBtn2").ok;

  // Connected after the initial index is set, so building the dialog does not call select.
  connect(DLComboBox_, &QComboBox::currentIndexChanged, this, &TZellCDLForm::selection_changed);
  connect(ok_button_, &QPushButton::clicked, this, &TZellCDLForm::accept);
  ok_button_->setEnabled(model_.ok_enabled());
}

void TZellCDLForm::selection_changed(int index) {
  // A cleared combo reports -1, which becomes no selection.
  model_.select(index >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(index)) : std::nullopt);
  ok_button_->setEnabled(model_.ok_enabled());
}

void TZellCDLForm::accept() {
  // When the model refuses, the dialog stays open.
  if (!model_.accept()) return;
  QDialog::accept();
}

}  // namespace corv::ui
