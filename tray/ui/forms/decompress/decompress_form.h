#pragma once
// TZellISODecompressForm, the "Decompress UIF Image ..." window: a UIF image
// and an output name; a run verifies the image (phase 0, "Verifying UIF
// image ...") and writes the files it holds (phase 1) through the decompress
// worker (tray/app/workers/decompress_worker.h) on a thread of its own, whose
// synchronised calls (inputs, overwrite question, password prompt, progress)
// run on this window's thread.
//
// Its states, the gauge and the buttons are those of every tool window
// (tool_window.h); a cancelled run leaves none of its outputs.
#include <memory>

#include "tray/app/workers/decompress_worker.h"
#include "tray/ui/forms/common/file_groups.h"
#include "tray/ui/forms/common/tool_window.h"

class QLabel;

namespace corv::ui {

class TZellISODecompressForm final : public ToolWindow {
  Q_OBJECT
 public:
  explicit TZellISODecompressForm(QWidget* parent = nullptr);
  ~TZellISODecompressForm() override;

 protected:
  void set_inputs_enabled(bool enabled) override;
  void update_action_button() override;
  app::RunOutcome finish_run() override;

 private:
  class WorkerCalls;

  void choose_source();
  void choose_target();
  void start_decompress();

  SourceGroup source_;
  OutputGroup target_;
  QLabel* warning_;

  std::unique_ptr<WorkerCalls> calls_;
  std::unique_ptr<app::DecompressWorker> worker_;
};

}  // namespace corv::ui
