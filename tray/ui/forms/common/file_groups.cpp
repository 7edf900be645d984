/*
 * Builds the two file rows the tool windows share. Each is a group box holding an edit and a '...'
 * tool button in a horizontal layout owned by the group; the functions only create and name the
 * widgets, and the caller places the group and connects the edit and button.
 */
#include "tray/ui/forms/common/file_groups.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "tray/app/workers/worker_texts.h"
#include "tray/ui/text/qt_text.h"

namespace corv::ui {
namespace {

// Every browse button shows '...' and auto-raises, so it looks flat until hovered.
QToolButton* flat_button(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText("...");
  button->setAutoRaise(true);
  return button;
}

}  // namespace

SourceGroup make_source_group(QWidget* parent) {
  SourceGroup g;
  g.group = new QGroupBox(qtext(app::worker_texts::kCompressSourceGroup), parent);
  g.group->setObjectName("GroupBox2");
  g.edit = new QLineEdit(g.group);
  g.edit->setObjectName("SrcFileEdit");
  g.button = flat_button(g.group, "SpeedButton1");
  auto* row = new QHBoxLayout(g.group);
  row->addWidget(g.edit);
  row->addWidget(g.button);
  return g;
}

OutputGroup make_output_group(QWidget* parent) {
  OutputGroup g;
  g.group = new QGroupBox(qtext(app::worker_texts::kCompressTargetGroup), parent);
  g.group->setObjectName("GroupBox3");
  g.edit = new QComboBox(g.group);
  g.edit->setObjectName("DstFileEdit");
  g.edit->setEditable(true);
  // Expanding horizontally, the combo box rather than the button takes the row's spare width.
  g.edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  g.button = flat_button(g.group, "SpeedButton2");
  auto* row = new QHBoxLayout(g.group);
  row->addWidget(g.edit);
  row->addWidget(g.button);
  return g;
}

}  // namespace corv::ui
