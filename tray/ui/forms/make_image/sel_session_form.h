#pragma once
// TISOSelSessionForm ("Select Track"): the tracks of a disc with several,
// one row each, and "Exports entire CD". OK is enabled while a row is
// selected or the box is checked.
#include <QDialog>

#include <optional>
#include <vector>

#include "tray/app/device/cdc_records.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace corv::ui {

class TISOSelSessionForm final : public QDialog {
  Q_OBJECT
 public:
  TISOSelSessionForm(const std::vector<app::CDC_TOC_DESC>& toc, uint32_t capacity, QWidget* parent = nullptr);

  // The chosen index into the table: the last track when the box is
  // checked, else the selected row; nothing when neither.
  std::optional<std::size_t> chosen_index() const;

 private:
  void update_ok_button();

  std::size_t row_count_;
  QTreeWidget* tracks_;
  QCheckBox* export_all_;
  QPushButton* ok_;
};

}  // namespace corv::ui
