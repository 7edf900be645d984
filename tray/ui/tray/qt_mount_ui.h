#pragma once
// The mount flow's questions and boxes as windows: error boxes through the
// prompt seam, TZellInputPasswordForm for a password, and
// TZellUIFVerifyProcForm with its gauge while a UIF image is verified.
#include <QPointer>

#include "tray/app/flows/mount_ui.h"
#include "tray/ui/dialogs/uif_verify_proc_form.h"

class QWidget;

namespace corv::ui {

class QtMountUi final : public app::MountUi {
 public:
  // `owner` (may be null: the command-line mount has no window) owns the
  // boxes and forms.
  explicit QtMountUi(QWidget* owner) : owner_(owner) {}
  ~QtMountUi() override;

  void show_error(std::string_view caption, std::string_view text) override;
  std::optional<std::string> ask_password(unsigned failed_attempts) override;
  void verify_opened() override;
  void verify_progress(uint64_t total_sectors, uint64_t processed_sectors) override;
  void verify_closed() override;

 private:
  QWidget* owner_;
  QPointer<TZellUIFVerifyProcForm> verify_form_;
};

}  // namespace corv::ui
