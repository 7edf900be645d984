/*
 * Runs the options dialog and then the progress window, and afterwards reports the result in a
 * message box.
 */
#include "tray/ui/forms/make_image/make_image_flow.h"

#include "tray/app/imaging/make_image_choices.h"
#include "tray/ui/text/qt_text.h"
#include "tray/ui/forms/make_image/cdrom_progress_form.h"
#include "tray/ui/forms/make_image/make_from_cdrom_form.h"
#include "tray/ui/prompts/prompts.h"

namespace corv::ui {

void run_make_image_flow(QWidget* owner, app::DeviceLayer& layer) {
  TISOMakeFromCDRomForm options(layer, owner);
  // Cancelling the options dialog ends the flow.
  if (prompts().run_modal(options) != QDialog::Accepted) return;
  const app::CDC_CDROM_INFO* drive = options.selected_drive();
  if (drive == nullptr) return;
  std::optional<app::ImageRunReport> report;
  {
    TISOCDRomProgressForm progress(options, layer, *drive, owner);
    prompts().run_modal(progress);
    report = app::image_run_report(progress.read_result(), progress.uif_result(), progress.cancelled());
  }
  // No message is shown when image_run_report gives none.
  if (!report) return;
  prompts().message(owner, report->success ? MessageKind::information : MessageKind::error, qtext(report->caption),
                    qtext(report->text), MessageButtons::ok);
}

}  // namespace corv::ui
