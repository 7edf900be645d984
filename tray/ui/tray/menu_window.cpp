/*
 * Builds the fallback window used when no notification area is available. It holds a wrapped note
 * and a button that opens the shared tray menu. Closing the window quits the application.
 */
#include "tray/ui/tray/menu_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "tray/app/texts.h"
#include "tray/ui/text/qt_text.h"

namespace corv::ui {

TrayMenuWindow::TrayMenuWindow(QMenu& menu, const QIcon& icon) {
  setObjectName("TrayMenuWindow");
  setWindowTitle(qtext(app::texts::kApplicationTitle));
  setWindowIcon(icon);
  auto* note = new QLabel(qtext(app::texts::kNoNotificationArea), this);
  note->setObjectName("NoNotificationAreaLabel");
  note->setWordWrap(true);
  auto* button = new QPushButton(icon, qtext(app::texts::kMenuVirtualDrives), this);
  button->setObjectName("MenuButton");
  // The button does not own the menu, which belongs to the main form; opening it here also fires
  // the aboutToShow rebuild.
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
