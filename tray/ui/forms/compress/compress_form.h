#pragma once
// TZellISOCompressForm, the "Compress CD/DVD image ..." window: source,
// target, optional password and the "Advanced" codec group; a run hands them
// to the compress worker (tray/app/workers/compress_worker.h) on a thread of
// its own, whose synchronised calls (reading the inputs, the overwrite
// question, the progress display) run on this window's thread.
//
// Its states, the gauge and the buttons are those of every tool window
// (tool_window.h); the worker leaves no output behind a cancelled run.
#include <memory>

#include "tray/app/workers/compress_worker.h"
#include "tray/ui/forms/common/file_groups.h"
#include "tray/ui/forms/common/tool_window.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace corv::ui {

class AdvancedCodecGroup;

class TZellISOCompressForm final : public ToolWindow {
  Q_OBJECT
 public:
  explicit TZellISOCompressForm(QWidget* parent = nullptr);
  ~TZellISOCompressForm() override;

 protected:
  void set_inputs_enabled(bool enabled) override;
  void update_action_button() override;
  app::RunOutcome finish_run() override;

 private:
  class WorkerCalls;

  void apply_password_box();
  void choose_source();
  void choose_target();
  void start_compress();

  SourceGroup source_;
  OutputGroup target_;
  QGroupBox* password_group_;
  QCheckBox* password_box_;
  QLabel* password_label_;
  QLineEdit* password_edit_;
  QLabel* confirm_label_;
  QLineEdit* confirm_edit_;
  AdvancedCodecGroup* advanced_;

  app::CompressCodecOptions codec_;  // the Advanced group's choice for the run in progress
  std::unique_ptr<WorkerCalls> calls_;
  std::unique_ptr<app::CompressWorker> worker_;
};

}  // namespace corv::ui
