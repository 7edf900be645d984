/*
 * Shows one progress bar for verification. The window hints ask for a title bar and a top-most
 * window, and the bar starts in Qt's busy mode (range 0 to 0) until set_progress gives it sector
 * counts.
 */
#include "tray/ui/dialogs/uif_verify_proc_form.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "tray/app/texts.h"
#include "tray/ui/text/qt_text.h"

namespace corv::ui {

TZellUIFVerifyProcForm::TZellUIFVerifyProcForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName("TZellUIFVerifyProcForm");
  setWindowTitle(qtext(app::texts::kVerifyFormCaption));
  gauge_ = new QProgressBar(this);
  gauge_->setObjectName("CGauge1");
  gauge_->setRange(0, 0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gauge_);
  setMinimumWidth(360);
}

void TZellUIFVerifyProcForm::set_progress(uint64_t total_sectors, uint64_t processed_sectors) {
  // A QProgressBar counts in int: sector counts beyond that are scaled down
  // together, which keeps the fraction shown.
  uint64_t total = total_sectors;
  // Processed is capped at the total so the bar never passes full. For example, total
  // 5,000,000,000 is halved twice to 1,250,000,000 and processed 2,500,000,000 becomes
  // 625,000,000, still half. A total of 0 gives range 0 to 0, the busy display again.
  uint64_t processed = std::min(processed_sectors, total_sectors);
  constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int>::max());
  while (total > kLimit) {
    total >>= 1;
    processed >>= 1;
  }
  gauge_->setRange(0, static_cast<int>(total));
  gauge_->setValue(static_cast<int>(processed));
}

}  // namespace corv::ui
