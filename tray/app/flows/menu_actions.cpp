/*
 * Forwards unmount requests to the driver and flips each option by reading it and writing back its
 * negation, returning the call's result.
 */
#include "tray/app/flows/menu_actions.h"

namespace corv::app {

bool unmount_from_menu(Zvxdapi& driver, uint32_t drive_id) { return driver.unmount_drive(drive_id); }

bool unmount_all_from_menu(Zvxdapi& driver) { return driver.unmount_all(); }

bool toggle_automount(const SettingsStore& settings) { return settings.write_automount(!settings.read_automount()); }

bool toggle_autoverify(const SettingsStore& settings) {
  return settings.write_autoverify(!settings.read_autoverify());
}

}  // namespace corv::app
