/*
 * Builds the tray menu from a TrayMenuModel. build_tray_menu first empties the menu, then adds in
 * fixed order the drives submenu, the count radio group, unmount-all, the image tools, options,
 * help and web entries, About and Exit. Each item gets its object name and, when a handler is
 * given, a triggered connection to the matching TrayMenuHandler method; with a null handler the
 * items stay inert. The lambdas hold the handler pointer, so the handler must outlive the menu's
 * actions.
 */
#include "tray/ui/tray/tray_menu.h"

#include <QAction>
#include <QActionGroup>

#include <array>
#include <functional>

#include "tray/app/flows/help_links.h"
#include "tray/app/texts.h"
#include "tray/ui/text/qt_text.h"

namespace corv::ui {
namespace {

namespace texts = app::texts;

// Drive counts the menu offers directly: Disable1 (0) to N4Drivers1 (4).
constexpr uint32_t kDirectCountItems = 4;

// The connection's context is the item itself, so it is dropped when the next rebuild deletes the
// item. An empty function leaves the item unconnected.
QAction* add_item(QMenu& menu, const char* name, std::string_view caption, std::function<void()> action) {
  QAction* item = menu.addAction(menu_caption(caption));
  item->setObjectName(name);
  if (action) QObject::connect(item, &QAction::triggered, item, [action = std::move(action)] { action(); });
  return item;
}

QAction* add_separator(QMenu& menu, const char* name) {
  QAction* separator = menu.addSeparator();
  separator->setObjectName(name);
  return separator;
}

QMenu* add_submenu(QMenu& menu, const char* name, std::string_view caption) {
  QMenu* submenu = menu.addMenu(menu_caption(caption));
  submenu->setObjectName(name);
  // Both the submenu and its action get the name, so either one can be found by it.
  submenu->menuAction()->setObjectName(name);
  return submenu;
}

// Binds `call` to the handler, or to nothing when there is none.
template <typename F>
std::function<void()> call_on(TrayMenuHandler* handler, F call) {
  if (handler == nullptr) return {};
  return [handler, call] { call(*handler); };
}

void add_drive_submenu(QMenu& drives_menu, const app::DriveSummary& drive, TrayMenuHandler* handler) {
  QMenu* submenu = drives_menu.addMenu(menu_caption(app::drive_menu_caption(drive)));
  // The submenu's action, every item and every separator carry drive_id as data, so the drive can
  // be read from any of them.
  submenu->menuAction()->setData(drive.drive_id);
  const uint32_t id = drive.drive_id;
  const auto item = [&](std::string_view caption, void (TrayMenuHandler::*call)(uint32_t)) {
    QAction* action = submenu->addAction(menu_caption(caption));
    action->setData(id);
    // id is captured by value, so a click still targets this drive after the summary is gone.
    if (handler != nullptr) QObject::connect(action, &QAction::triggered, action, [handler, call, id] { (handler->*call)(id); });
  };
  const auto separator = [&] { submenu->addSeparator()->setData(id); };
  item(texts::kMenuMount, &TrayMenuHandler::mount);
  item(texts::kMenuUnmount, &TrayMenuHandler::unmount);
  // Browse appears only when the summary has an image. Otherwise the submenu reads Mount, Unmount,
  // separator, Edit, Burn, separator, Change letter.
  if (drive.image) {
    separator();
    item(texts::kMenuBrowse, &TrayMenuHandler::browse);
  }
  separator();
  item(texts::kMenuEdit, &TrayMenuHandler::edit);
  item(texts::kMenuBurn, &TrayMenuHandler::burn);
  separator();
  item(texts::kMenuChangeLetter, &TrayMenuHandler::change_letter);
}

void add_count_items(QMenu& menu, uint32_t listed_count, TrayMenuHandler* handler) {
  QMenu* counts = add_submenu(menu, "Setnumberofdrivers1", texts::kMenuDriveCount);
  // The group is exclusive, so checking one count unchecks the rest; it is parented to the submenu
  // and is deleted with it.
  auto* group = new QActionGroup(counts);
  group->setExclusive(true);
  static constexpr std::array<const char*, kDirectCountItems + 1> kNames = {"Disable1", "N1Drivers1", "N2Drivers1",
                                                                           "N3Drivers1", "N4Drivers1"};
  static constexpr std::array<std::string_view, kDirectCountItems + 1> kCaptions = {
      texts::kMenuCountDisable, texts::kMenuCountOne, texts::kMenuCountTwo, texts::kMenuCountThree,
      texts::kMenuCountFour};
  const auto radio = [&](QAction* action, bool checked) {
    action->setCheckable(true);
    action->setActionGroup(group);
    action->setChecked(checked);
  };
  // Counts 0 to 4 index kNames and kCaptions; for example, listed_count 2 checks N2Drivers1.
  for (uint32_t count = 0; count <= kDirectCountItems; ++count) {
    QAction* action = add_item(*counts, kNames[count], kCaptions[count],
                               call_on(handler, [count](TrayMenuHandler& h) { h.set_drive_count(count); }));
    radio(action, listed_count == count);
    // Separator N3 sits right after Disable1, setting it apart from the 1 to 4 items.
    if (count == 0) add_separator(*counts, "N3");
  }
  add_separator(*counts, "N5");
  // More1 joins the radio group and is checked for any listed_count above 4, for example 7.
  radio(add_item(*counts, "More1", texts::kMenuCountMore, call_on(handler, [](TrayMenuHandler& h) { h.more_drives(); })),
        listed_count > kDirectCountItems);
}

void add_tutorials(QMenu& help_menu, TrayMenuHandler* handler) {
  QMenu* tutorials = add_submenu(help_menu, "Tutorials1", texts::kMenuTutorials);
  for (const app::TutorialRow& row : app::tutorial_rows()) {
    // A separator row adds an unnamed separator and no action.
    if (row.separator) {
      tutorials->addSeparator();
      continue;
    }
    const QString address = QString::fromStdString(app::web_address(row.address));
    QAction* action = tutorials->addAction(menu_caption(row.caption));
    // The row's hint is its address; a click opens the hint.
    action->setToolTip(address);
    action->setStatusTip(address);
    if (handler != nullptr) {
      QObject::connect(action, &QAction::triggered, action, [handler, address] { handler->open_address(address); });
    }
  }
  // QMenu hides action tooltips unless this is set, so the addresses would otherwise show only as
  // status tips.
  tutorials->setToolTipsVisible(true);
}

std::function<void()> open_on(TrayMenuHandler* handler, std::string address) {
  // The address is converted to a QString once, when the menu is built, not at each click.
  return call_on(handler, [address = QString::fromStdString(address)](TrayMenuHandler& h) { h.open_address(address); });
}

void delete_submenus(QMenu& menu) {
  // clear() removes actions but not the submenus that addMenu made children of the menu, so
  // without this each rebuild would pile them up. Deeper submenus are children of these and go
  // with them.
  const QList<QMenu*> submenus = menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
  for (QMenu* submenu : submenus) delete submenu;
}

}  // namespace

void build_tray_menu(QMenu& menu, const TrayMenuModel& model, TrayMenuHandler* handler) {
  // Clearing first means each showing replaces the previous items instead of appending to them.
  menu.clear();
  delete_submenus(menu);
  menu.setObjectName("ZVXPopupMenu");

  QMenu* drives = add_submenu(menu, "VirtualDVDROMItem", texts::kMenuVirtualDrives);
  for (const app::DriveSummary& drive : model.drives) add_drive_submenu(*drives, drive, handler);
  add_separator(menu, "N1");
  add_count_items(menu, model.listed_count, handler);
  add_item(menu, "UnmountAll1", texts::kMenuUnmountAll, call_on(handler, [](TrayMenuHandler& h) { h.unmount_all(); }));
  add_separator(menu, "N4");
  add_item(menu, "MakeISOImageFromCDDVD1", texts::kMenuMakeImage,
           call_on(handler, [](TrayMenuHandler& h) { h.make_image(); }));
  add_item(menu, "CompressISOFiles1", texts::kMenuCompress, call_on(handler, [](TrayMenuHandler& h) { h.compress(); }));
  add_item(menu, "DecompressISOFiles1", texts::kMenuDecompress,
           call_on(handler, [](TrayMenuHandler& h) { h.decompress(); }));
  QMenu* options = add_submenu(menu, "Options1", texts::kMenuOptions);
  QAction* automount =
      add_item(*options, "Automount1", texts::kMenuAutomount, call_on(handler, [](TrayMenuHandler& h) { h.toggle_automount(); }));
  automount->setCheckable(true);
  // The check marks show the model's values; after a toggle, the next rebuild reads them again
  // from the settings.
  automount->setChecked(model.automount);
  QAction* autoverify = add_item(*options, "Autoverify1", texts::kMenuAutoverify,
                                 call_on(handler, [](TrayMenuHandler& h) { h.toggle_autoverify(); }));
  autoverify->setCheckable(true);
  autoverify->setChecked(model.autoverify);
  add_separator(menu, "N6");
  add_item(menu, "Help1", texts::kMenuHelp, open_on(handler, app::web_address(app::kHelpIndexAddress)));
  add_tutorials(menu, handler);
  add_item(menu, "Homepage1", texts::kMenuProductHomepage, open_on(handler, app::web_address(app::kProductHomeAddress)));
  add_item(menu, "QuorvaneHomepage1", texts::kMenuMakerHomepage,
           open_on(handler, app::web_address(app::kMakerHomeAddress)));
  add_item(menu, "Support1", texts::kMenuSupport, open_on(handler, app::support_mail_address()));
  add_item(menu, "About1", texts::kMenuAbout, call_on(handler, [](TrayMenuHandler& h) { h.about(); }));
  add_separator(menu, "N2");
  add_item(menu, "Exit1", texts::kMenuExit, call_on(handler, [](TrayMenuHandler& h) { h.exit(); }));
}

}  // namespace corv::ui
