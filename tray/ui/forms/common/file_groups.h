#pragma once
// The source and output rows the compress and decompress windows share: a
// group box "Choose source file: " (GroupBox2) with SrcFileEdit and its
// flat button SpeedButton1, and "Choose output file: " (GroupBox3) with the
// editable combo box DstFileEdit and SpeedButton2.
class QComboBox;
class QGroupBox;
class QLineEdit;
class QToolButton;
class QWidget;

namespace corv::ui {

struct SourceGroup {
  QGroupBox* group;
  QLineEdit* edit;
  QToolButton* button;
};
struct OutputGroup {
  QGroupBox* group;
  QComboBox* edit;
  QToolButton* button;
};

SourceGroup make_source_group(QWidget* parent);
OutputGroup make_output_group(QWidget* parent);

}  // namespace corv::ui
