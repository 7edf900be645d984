/*
 * Builds the drive count dialog's items and their initial selection from how many drives the
 * driver lists, keeps the user's selection, and sends the chosen count, or a menu count, through
 * set_drive_count. create must come first, since select and accept index into the items it fills.
 */
#include "tray/app/flows/drive_count_dialog.h"

#include "tray/app/texts.h"

namespace corv::app {

uint32_t current_drive_count(Zvxdapi& driver) {
  std::vector<uint32_t> ids;
  if (!driver.list_drives(&ids)) return 0;
  return static_cast<uint32_t>(ids.size());
}

DriveCountDialog DriveCountDialog::create(Zvxdapi& driver) {
  const uint32_t current = current_drive_count(driver);
  DriveCountDialog dialog;
  dialog.items_.push_back({std::string(texts::kDriveCountDisable), 0});
  for (uint32_t count = 1; count <= kMaxDialogDriveCount; ++count) {
    dialog.items_.push_back({std::to_string(count), count});
  }
  for (std::size_t i = 0; i < dialog.items_.size(); ++i) {
    // Item values run 0 to 15 without repeats, so at most one item matches; a current count of 16
    // matches none and leaves selected_ empty, which keeps OK disabled.
    if (dialog.items_[i].value == current) dialog.selected_ = i;
  }
  return dialog;
}

void DriveCountDialog::select(std::optional<std::size_t> index) {
  selected_ = index && *index < items_.size() ? index : std::nullopt;
}

bool DriveCountDialog::accept(Zvxdapi& driver) const {
  if (!selected_) return false;
  uint32_t count = items_[*selected_].value;
  driver.set_drive_count(&count);
  return true;
}

void send_menu_drive_count(Zvxdapi& driver, uint32_t count) { driver.set_drive_count(&count); }

}  // namespace corv::app
