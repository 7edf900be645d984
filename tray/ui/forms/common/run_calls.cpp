/*
 * Helpers the tool windows use around a worker run. The first two are called from the worker
 * thread and move their work onto the form's thread through call_on_main_thread, blocking until it
 * returns; show_outcome runs on the form's thread directly.
 */
#include "tray/ui/forms/common/run_calls.h"

#include <QProgressBar>

#include <algorithm>
#include <cstdint>

#include "tray/app/texts.h"
#include "tray/app/workers/worker_texts.h"
#include "tray/ui/forms/common/main_thread_call.h"
#include "tray/ui/text/qt_text.h"
#include "tray/ui/prompts/prompts.h"

namespace corv::ui {

bool confirm_overwrite_on(QDialog& form, const std::string& question) {
  // Capturing by reference holds because the worker stays blocked until this call returns.
  return call_on_main_thread(&form, [&form, &question] {
    return prompts().message(&form, MessageKind::question, qtext(app::worker_texts::kCaptionQuery),
                             qtext(question), MessageButtons::yes_no) == MessageAnswer::yes;
  });
}

void show_progress_on(QDialog& form, QProgressBar& gauge, const app::ProgressDisplay& display) {
  call_on_main_thread(&form, [&form, &gauge, &display] {
    // The bar counts in int, so values past INT32_MAX are clamped, not scaled: a maximum of
    // 3,000,000,000 shows as 2,147,483,647.
    gauge.setRange(0, int(std::min<uint64_t>(display.maximum, INT32_MAX)));
    gauge.setValue(int(std::min<uint64_t>(display.position, INT32_MAX)));
    form.setWindowTitle(qtext(display.caption));
  });
}

void show_outcome(QDialog& form, const app::RunOutcome& outcome) {
  form.setWindowTitle(qtext(outcome.caption));
  if (outcome.error_message) {
    prompts().message(&form, MessageKind::error, qtext(app::texts::kCaptionError), qtext(*outcome.error_message),
                      MessageButtons::ok);
  }
}

}  // namespace corv::ui
