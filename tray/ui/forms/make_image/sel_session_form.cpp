/*
 * Builds the Select Track dialog: a read-only table with single-row selection, filled from
 * app::track_rows of the disc's table of contents and capacity, an export-all check box, and OK
 * and Cancel. The choice itself is made elsewhere. chosen_index passes the check box state, the
 * selected row (or -1) and the row count to app::chosen_track. OK is enabled only while that
 * returns a value. Selection changes and check box toggles both re-run that test, and the
 * constructor runs it once so OK starts in the right state.
 */
#include "tray/ui/forms/make_image/sel_session_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tray/app/imaging/make_image_choices.h"
#include "tray/ui/text/qt_text.h"
#include "tray/ui/forms/make_image/make_image_texts.h"

namespace corv::ui {

using namespace make_image_texts;

TISOSelSessionForm::TISOSelSessionForm(const std::vector<app::CDC_TOC_DESC>& toc, uint32_t capacity,
                                       QWidget* parent)
    : QDialog(parent), row_count_(toc.size()) {
  setObjectName("TISOSelSessionForm");
  setWindowTitle(qtext(kSelectTrackCaption));
  tracks_ = new QTreeWidget(this);
  // Object names are how a scripted run_modal finds these controls, so renaming one needs the same
  // change in any script that fills the form.
  tracks_->setObjectName("TrkListView");
  tracks_->setRootIsDecorated(false);
  tracks_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tracks_->setSelectionMode(QAbstractItemView::SingleSelection);
  tracks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QStringList headers;
  for (std::string_view column : kTrackColumns) headers << qtext(column);
  tracks_->setHeaderLabels(headers);
  // Column 0, the track number, keeps its default width.
  tracks_->setColumnWidth(1, 75);
  tracks_->setColumnWidth(2, 100);
  tracks_->setColumnWidth(3, 100);
  // One table row per TrackRow, in the order track_rows yields them, so a row index from the table
  // is an index into that sequence.
  for (const app::TrackRow& row : app::track_rows(toc, capacity)) {
    tracks_->addTopLevelItem(new QTreeWidgetItem(
        QStringList{qtext(row.number), qtext(row.lba), qtext(row.size), qtext(row.mode)}));
  }
  export_all_ = new QCheckBox(qtext(kExportAll), this);
  export_all_->setObjectName("ExportAllCheckBox");
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("OkBtn");
  ok_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("CancelBitBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(export_all_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tracks_);
  layout->addLayout(buttons);

  connect(tracks_, &QTreeWidget::itemSelectionChanged, this, &TISOSelSessionForm::update_ok_button);
  connect(export_all_, &QCheckBox::toggled, this, &TISOSelSessionForm::update_ok_button);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Sets OK's first state: with no row selected and the box unchecked, OK stays disabled unless
  // chosen_track accepts that case.
  update_ok_button();
}

std::optional<std::size_t> TISOSelSessionForm::chosen_index() const {
  const QList<QTreeWidgetItem*> selected = tracks_->selectedItems();
  // With nothing selected the row is -1. chosen_track gets the raw row and decides what -1 or the
  // check box means.
  const int row = selected.isEmpty() ? -1 : tracks_->indexOfTopLevelItem(selected.front());
  return app::chosen_track(export_all_->isChecked(), row, row_count_);
}

void TISOSelSessionForm::update_ok_button() { ok_->setEnabled(chosen_index().has_value()); }

}  // namespace corv::ui
