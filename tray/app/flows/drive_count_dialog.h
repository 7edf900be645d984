#pragma once
// The logic of the drive count dialog ("More Drives") and of the count items
// of the drive menu. The driver applies the count; nothing here reports
// success or failure to the user.
//
// Items: "Disable" (value 0), then "1" to "15". The current count is the
// number of drives the driver lists (0 when the list cannot be had, which is
// also the answer with no drive); its item is selected, and a count above 15
// selects nothing. OK is enabled exactly while an item is selected; OK sends
// the selected value through set_drive_count and ignores the answer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tray/app/client/zvxdapi.h"

namespace corv::app {

inline constexpr uint32_t kMaxDialogDriveCount = 15;

struct DriveCountItem {
  std::string text;
  uint32_t value = 0;
};

class DriveCountDialog {
 public:
  // The dialog's state at creation, from the driver's current list.
  static DriveCountDialog create(Zvxdapi& driver);

  const std::vector<DriveCountItem>& items() const { return items_; }
  std::optional<std::size_t> selected() const { return selected_; }
  // The user's choice (an index of items(), or none).
  void select(std::optional<std::size_t> index);
  bool ok_enabled() const { return selected_.has_value(); }
  // OK: sends the selected count, when there is one. Whether it was sent.
  bool accept(Zvxdapi& driver) const;

 private:
  std::vector<DriveCountItem> items_;
  std::optional<std::size_t> selected_;
};

// The number of drives the driver lists; 0 when the list cannot be had.
uint32_t current_drive_count(Zvxdapi& driver);

// The menu's count items "Disable" and "1 Drive" to "4 Drives": the count is
// sent even when it equals the current one; the answer is ignored.
void send_menu_drive_count(Zvxdapi& driver, uint32_t count);

}  // namespace corv::app
