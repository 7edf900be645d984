#pragma once
// The tray icon's menu (ZVXPopupMenu), built from a snapshot of the drives
// and the two options. The items carry the object names of the menu's
// design (VirtualDVDROMItem, Setnumberofdrivers1, N1Drivers1, ...); every
// item of a drive's submenu carries the drive identifier as its data.
//
// Building needs no daemon: the main form builds the menu from the driver's
// answers at every right click, and a screenshot can build it from any list.
#include <QMenu>

#include <cstdint>
#include <vector>

#include "tray/app/flows/drive_summary.h"

class QString;

namespace corv::ui {

struct TrayMenuModel {
  // The drives that get a submenu, in the driver's order.
  std::vector<app::DriveSummary> drives;
  // Identifiers the driver listed (0 when the list could not be had); picks
  // the checked count item: 0 Disable, 1..4 that count, 5 or more "More ...".
  uint32_t listed_count = 0;
  bool automount = true;
  bool autoverify = true;
};

// What the items do. Each call runs after the menu has closed.
class TrayMenuHandler {
 public:
  virtual ~TrayMenuHandler() = default;
  virtual void mount(uint32_t drive_id) = 0;
  virtual void unmount(uint32_t drive_id) = 0;
  virtual void browse(uint32_t drive_id) = 0;
  virtual void edit(uint32_t drive_id) = 0;
  virtual void burn(uint32_t drive_id) = 0;
  virtual void change_letter(uint32_t drive_id) = 0;
  virtual void set_drive_count(uint32_t count) = 0;
  virtual void more_drives() = 0;
  virtual void unmount_all() = 0;
  virtual void make_image() = 0;
  virtual void compress() = 0;
  virtual void decompress() = 0;
  virtual void toggle_automount() = 0;
  virtual void toggle_autoverify() = 0;
  virtual void open_address(const QString& address) = 0;
  virtual void about() = 0;
  virtual void exit() = 0;
};

// Empties `menu` (its actions and submenus) and fills it from `model`.
// `handler` may be null: the items then do nothing.
void build_tray_menu(QMenu& menu, const TrayMenuModel& model, TrayMenuHandler* handler);

}  // namespace corv::ui
