#pragma once
// Finding the tray menu's items as a user sees them: a drive's submenu by
// its identifier, an item of it by caption, the captions in order.
#include <QAction>
#include <QMenu>
#include <QStringList>

#include <cstdint>

namespace corv::ui::testing {

// The submenus under "Virtual CD/DVD-ROM", in order.
inline QList<QMenu*> drive_submenus(QMenu& popup) {
  QList<QMenu*> submenus;
  QMenu* drives = popup.findChild<QMenu*>("VirtualDVDROMItem");
  if (drives == nullptr) return submenus;
  for (QAction* action : drives->actions()) {
    if (action->menu() != nullptr) submenus.push_back(action->menu());
  }
  return submenus;
}

inline QMenu* drive_submenu(QMenu& popup, uint32_t drive_id) {
  for (QMenu* submenu : drive_submenus(popup)) {
    if (submenu->menuAction()->data().toUInt() == drive_id) return submenu;
  }
  return nullptr;
}

inline QAction* drive_item(QMenu& popup, uint32_t drive_id, const QString& caption) {
  QMenu* submenu = drive_submenu(popup, drive_id);
  if (submenu == nullptr) return nullptr;
  for (QAction* action : submenu->actions()) {
    if (action->text() == caption) return action;
  }
  return nullptr;
}

// Captions in order; a separator reads "-".
inline QStringList captions(const QMenu& menu) {
  QStringList texts;
  for (QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

// Object names of the menu's own items in order.
inline QStringList object_names(const QMenu& menu) {
  QStringList names;
  for (QAction* action : menu.actions()) names << action->objectName();
  return names;
}

}  // namespace corv::ui::testing
