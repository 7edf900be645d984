#pragma once
// What the compress and decompress windows do alike for their workers: the
// overwrite question and the progress display, each called on the worker
// thread and carried out on the window's thread; and the message of an
// ended run.
#include <QDialog>

#include <string>

#include "tray/app/workers/progress_display.h"
#include "tray/app/workers/run_outcome.h"

class QProgressBar;

namespace corv::ui {

// Asks `question` (Yes / No) over `form`; whether the answer was Yes.
bool confirm_overwrite_on(QDialog& form, const std::string& question);

// Moves `gauge` to the display's position and shows its caption as the
// window's title.
void show_progress_on(QDialog& form, QProgressBar& gauge, const app::ProgressDisplay& display);

// On the window's thread once a run has ended: the outcome's caption as the
// title, and its message box when it has one.
void show_outcome(QDialog& form, const app::RunOutcome& outcome);

}  // namespace corv::ui
