// corvadel: the tray program (see tray/ui/start/start_up.h for its order of
// start and end).
#include <QApplication>

#include "tray/ui/start/start_up.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QStringList arguments = QApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  return corv::ui::run_corvadel(application, arguments);
}
