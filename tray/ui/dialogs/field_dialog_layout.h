#pragma once
// The layout the small dialogs share (drive count, drive letter, password):
// one row of a label and its field, above OK and Cancel on the right. OK is
// the default button; Cancel rejects the dialog. The caller connects OK.
class QDialog;
class QPushButton;
class QWidget;

namespace corv::ui {

struct DialogButtons {
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};

// Lays `form` out around `label` and `field` (both children of `form`) and
// adds the two buttons with the given object names.
DialogButtons lay_out_field_dialog(QDialog& form, QWidget* label, QWidget* field, const char* ok_name,
                                   const char* cancel_name);

}  // namespace corv::ui
