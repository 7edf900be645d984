#pragma once
// TZellUIFVerifyProcForm ("Verifying UIF Image ..."): shown without being
// modal while a UIF image is verified before a mount; its gauge counts
// 2048-byte sectors.
#include <QDialog>

#include <cstdint>

class QProgressBar;

namespace corv::ui {

class TZellUIFVerifyProcForm final : public QDialog {
  Q_OBJECT
 public:
  explicit TZellUIFVerifyProcForm(QWidget* parent);

  // Gauge: minimum 0, maximum `total_sectors`, position `processed_sectors`.
  void set_progress(uint64_t total_sectors, uint64_t processed_sectors);

 private:
  QProgressBar* gauge_ = nullptr;
};

}  // namespace corv::ui
