#pragma once
// The drive menu's actions that open no window: unmount one drive, unmount
// all drives, and the two option toggles. Their results are not reported to
// the user; they are returned for front ends that do report them.
#include <cstdint>

#include "tray/app/client/settings_store.h"
#include "tray/app/client/zvxdapi.h"

namespace corv::app {

// "Unmount": unmount_drive.
bool unmount_from_menu(Zvxdapi& driver, uint32_t drive_id);

// "Unmount All Drives": unmount_all (list, then unmount each).
bool unmount_all_from_menu(Zvxdapi& driver);

// "Automount" / "Autoverify": store the negation of the option's current
// value. The check marks follow at the next menu rebuild. Whether the value
// was stored.
bool toggle_automount(const SettingsStore& settings);
bool toggle_autoverify(const SettingsStore& settings);

}  // namespace corv::app
