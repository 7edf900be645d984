/*
 * Lays out a dialog as a label and a stretched field in one row, with OK and Cancel at the right
 * below. Only Cancel is wired (to reject); the caller connects OK through the returned buttons.
 */
#include "tray/ui/dialogs/field_dialog_layout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace corv::ui {

DialogButtons lay_out_field_dialog(QDialog& form, QWidget* label, QWidget* field, const char* ok_name,
                                   const char* cancel_name) {
  DialogButtons buttons;
  buttons.ok = new QPushButton(QDialog::tr("OK"), &form);
  buttons.ok->setObjectName(ok_name);
  // The default button takes Enter.
  buttons.ok->setDefault(true);
  buttons.cancel = new QPushButton(QDialog::tr("Cancel"), &form);
  buttons.cancel->setObjectName(cancel_name);

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(field, 1);
  auto* button_row = new QHBoxLayout;
  // The stretch pushes both buttons to the right edge.
  button_row->addStretch(1);
  button_row->addWidget(buttons.ok);
  button_row->addWidget(buttons.cancel);
  auto* layout = new QVBoxLayout(&form);
  layout->addLayout(row);
  layout->addLayout(button_row);

  QObject::connect(buttons.cancel, &QPushButton::clicked, &form, &QDialog::reject);
  return buttons;
}

}  // namespace corv::ui
