#include "tray/ui/tray/menu_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "tray/app/texts.h"
#include "tray/ui/dialogs/dialog_text.h"

namespace corv::ui {

TrayMenuWindow::TrayMenuWindow(QMenu& menu, const QIcon& icon) {
  setObjectName("TrayMenuWindow");
  setWindowTitle(qt_text(app::texts::kApplicationTitle));
  setWindowIcon(icon);
  auto* note = new QLabel(qt_text(app::texts::kNoNotificationArea), this);
  note->setObjectName("NoNotificationAreaLabel");
  note->setWordWrap(true);
  auto* button = new QPushButton(icon, qt_text(app::texts::kMenuVirtualDrives), this);
  button->setObjectName("MenuButton");
  button->setMenu(&menu);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addWidget(button);
}

void TrayMenuWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::quit();
}

}  // namespace corv::ui
