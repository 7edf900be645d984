// corvadel: the tray program. (Start-up order, tray icon and menu come next.)
#include <QApplication>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  return 0;
}
