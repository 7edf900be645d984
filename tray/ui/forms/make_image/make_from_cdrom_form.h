#pragma once
// TISOMakeFromCDRomForm ("Make ISO From CDRom"): the drive, the output file,
// the format (ISO, BIN/CUE, NRG, UIF with an optional password) or the boot
// image instead. Holds the drives of the device layer acquired from its
// creation to its destruction.
#include <QDialog>
#include <QString>

#include <vector>

#include "tray/app/device/cdc_records.h"
#include "tray/app/imaging/image_run.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace corv::app {
class DeviceLayer;
}

namespace corv::ui {

class TISOMakeFromCDRomForm final : public QDialog {
  Q_OBJECT
 public:
  explicit TISOMakeFromCDRomForm(app::DeviceLayer& layer, QWidget* parent = nullptr);
  ~TISOMakeFromCDRomForm() override;

  // The chosen drive (a record of the window's copy of the drive list), or
  // null when there is none.
  const app::CDC_CDROM_INFO* selected_drive() const;
  bool make_image() const;  // "Make CD Image" (else the boot image)
  app::ImageFormat format() const;
  QString output_path() const;
  bool password_flag() const;  // protected UIF
  QString password() const;

 private:
  void apply_format();
  void apply_option(bool make_image);
  void update_ok_button();
  void choose_output();
  void confirm();

  app::DeviceLayer& layer_;
  std::vector<app::CDC_CDROM_INFO> drives_;
  QComboBox* drive_box_;
  QLineEdit* output_edit_;
  QToolButton* output_button_;
  QComboBox* format_box_;
  QToolButton* tips_button_;
  QLabel* why_uif_;
  QCheckBox* password_box_;
  QLabel* password_label_;
  QLabel* confirm_label_;
  QLineEdit* password_edit_;
  QLineEdit* confirm_edit_;
  QRadioButton* cd_image_button_;
  QRadioButton* boot_image_button_;
  QPushButton* ok_button_;
};

}  // namespace corv::ui
