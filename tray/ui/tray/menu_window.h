#pragma once
// The stand-in for the tray icon on a desktop without a notification area: a
// small window that says so and opens the same menu from a button. Closing
// it ends the program, as Exit does.
#include <QWidget>

class QIcon;
class QMenu;

namespace corv::ui {

class TrayMenuWindow final : public QWidget {
  Q_OBJECT
 public:
  TrayMenuWindow(QMenu& menu, const QIcon& icon);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace corv::ui
