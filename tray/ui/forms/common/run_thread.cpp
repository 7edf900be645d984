#include "tray/ui/forms/common/run_thread.h"

#include <QEventLoop>

namespace corv::ui {

void wait_serving_events(QThread& thread) {
  if (thread.isFinished() || !thread.isRunning()) {
    thread.wait();
    return;
  }
  QEventLoop loop;
  QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
  // Checked again after connecting: the thread may have ended in between.
  if (thread.isRunning()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  thread.wait();
}

}  // namespace corv::ui
