#pragma once
// TZellCDLForm ("Change Drive Letter"): offers the letters of
// app::DriveLetterDialog for one drive; OK stores the chosen letter, which
// the caller applies.
#include <QDialog>

#include "tray/app/flows/drive_letter_dialog.h"

class QComboBox;
class QPushButton;

namespace corv::ui {

class TZellCDLForm final : public QDialog {
  Q_OBJECT
 public:
  // The dialog in the state `model` holds (its letters and selection).
  TZellCDLForm(app::DriveLetterDialog model, QWidget* parent);

  uint32_t drive_id() const { return model_.drive_id(); }
  // 0 until OK was clicked with a letter selected.
  char chosen_letter() const { return model_.chosen_letter(); }

  void accept() override;

 private:
  void selection_changed(int index);

  app::DriveLetterDialog model_;
  QComboBox* DLComboBox_ = nullptr;
  QPushButton* ok_button_ = nullptr;
};

}  // namespace corv::ui
