#pragma once
// TISOCDRomProgressForm ("Import ISO from CDROM ...."): runs the image maker
// (tray/app/imaging/image_run.h) for the choices of the options window on a
// thread of its own from its creation, shows its gauge, and closes itself
// when the run has ended: Accepted when the image was made, Rejected when it
// failed or was cancelled. It cannot be closed while the run goes on; Cancel
// (or Escape) asks the run to stop. The gauge updates, the multi-session
// message and the track selection run on this window's thread.
#include <QDialog>

#include <memory>

#include "tray/app/device/cdc_records.h"
#include "tray/app/imaging/image_run.h"

class QProgressBar;
class QPushButton;

namespace corv::ui {

class ToolRun;
class TISOMakeFromCDRomForm;

class TISOCDRomProgressForm final : public QDialog {
  Q_OBJECT
 public:
  TISOCDRomProgressForm(const TISOMakeFromCDRomForm& options, app::DeviceLayer& layer,
                        const app::CDC_CDROM_INFO& drive, QWidget* parent = nullptr);
  ~TISOCDRomProgressForm() override;

  bool running() const;
  uint32_t read_result() const { return run_->read_result(); }
  uint32_t uif_result() const { return run_->uif_result; }
  bool cancelled() const { return run_->cancelled(); }

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void end_run();

  std::unique_ptr<app::ImageRun> run_;
  QProgressBar* gauge_;
  QPushButton* cancel_;
  ToolRun* worker_;
  bool may_close_ = false;
};

}  // namespace corv::ui
