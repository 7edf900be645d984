#pragma once
// TMoreDriverForm ("More Drives"): the drive count dialog. It shows the
// choices of app::DriveCountDialog and sends the chosen count on OK; the
// driver's answer is not reported.
#include <QDialog>

#include "tray/app/flows/drive_count_dialog.h"

class QComboBox;
class QPushButton;

namespace corv::ui {

class TMoreDriverForm final : public QDialog {
  Q_OBJECT
 public:
  // Asks the driver for the current count (the preselected item).
  TMoreDriverForm(app::Zvxdapi& driver, QWidget* parent);

  void accept() override;

 private:
  void selection_changed(int index);

  app::Zvxdapi& driver_;
  app::DriveCountDialog model_;
  QComboBox* DriveComboBox_ = nullptr;
  QPushButton* ok_button_ = nullptr;
};

}  // namespace corv::ui
