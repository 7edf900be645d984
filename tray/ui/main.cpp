// corvadel: the tray program (see tray/ui/start/start_up.h for its order of
// start and end).
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "shared/version/version.h"
#include "tray/ui/start/start_up.h"

int main(int argc, char** argv) {
  // Answered before any window system is needed, so it works on a console.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("corvadel %s\n", corv::kVersion);
    return 0;
  }
  QApplication application(argc, argv);
  QStringList arguments = QApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  return corv::ui::run_corvadel(application, arguments);
}
