#pragma once
// TZellDiscMainForm: the program's invisible main form. It owns the tray
// icon (TrayIcon1) and its menu (ZVXPopupMenu), rebuilds the menu from the
// driver at every right click, and runs what the items ask for. When the
// desktop has no notification area, a small window carries the same menu.
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include "tray/app/client/settings_store.h"
#include "tray/app/client/zvxdapi.h"
#include "tray/app/flows/uif_mount_steps.h"
#include "tray/ui/tray/tray_menu.h"

namespace corv::ui {

class TrayMenuWindow;

struct MainFormServices {
  app::Zvxdapi& driver;
  const app::SettingsStore& settings;
  app::UifMountSteps& uif;
};

enum class TrayPresence { notification_area, menu_window };

class TZellDiscMainForm final : public QWidget, private TrayMenuHandler {
  Q_OBJECT
 public:
  TZellDiscMainForm(MainFormServices services, TrayPresence presence);
  ~TZellDiscMainForm() override;

  QMenu& popup_menu() { return popup_menu_; }
  // Null when the menu lives in the fallback window.
  QSystemTrayIcon* tray_icon() { return tray_icon_; }
  TrayMenuWindow* menu_window() { return menu_window_; }

 public slots:
  // Menu rebuild from the driver's current state: runs whenever the menu is
  // about to show (the tray icon's right click, the fallback window's
  // button). A left click on the icon is not connected and does nothing.
  void rebuild_menu();

 private:
  void mount(uint32_t drive_id) override;
  void unmount(uint32_t drive_id) override;
  void browse(uint32_t drive_id) override;
  void edit(uint32_t drive_id) override;
  void burn(uint32_t drive_id) override;
  void change_letter(uint32_t drive_id) override;
  void set_drive_count(uint32_t count) override;
  void more_drives() override;
  void unmount_all() override;
  void make_image() override;
  void compress() override;
  void decompress() override;
  void toggle_automount() override;
  void toggle_autoverify() override;
  void open_address(const QString& address) override;
  void about() override;
  void exit() override;

  void launch_editor(uint32_t drive_id, bool burn);
  void error_box(std::string_view text);

  MainFormServices services_;
  QMenu popup_menu_;
  QSystemTrayIcon* tray_icon_ = nullptr;
  TrayMenuWindow* menu_window_ = nullptr;
};

// The menu snapshot the main form builds from: the driver's drives and count
// and the two options.
TrayMenuModel read_tray_menu_model(app::Zvxdapi& driver, const app::SettingsStore& settings);

}  // namespace corv::ui
