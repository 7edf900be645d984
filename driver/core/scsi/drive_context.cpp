/*
 * Implements the DriveContext helpers. Image changes go through set_drive_image, which swaps the
 * mounted source under the drive lock, and update_media_profile, which must run afterwards to
 * refresh the media state and the current feature profile. set_media_state records the media state
 * together with the pending media event that GET EVENT STATUS NOTIFICATION later reports and
 * clears. set_power_status does the same for power events.
 */
#include "driver/core/scsi/drive_context.h"

#include <utility>

namespace ondrel {

DriveContext::~DriveContext() {
  // Drops the drive's own reference; no lock is taken here.
  if (image != nullptr) release(image);
}

void set_media_state(DriveContext& drive, uint8_t state) {
  drive.media_state = state;
  switch (state) {
    case media_state::kPresent:
      drive.media_event = media_event::kNewMedia;
      break;
    case media_state::kNoMedium:
    case media_state::kTrayOpen:
      drive.media_event = media_event::kMediaRemoval;
      break;
    // Any other state only stores the state and leaves the pending event as it was.
    default:
      break;
  }
}

void set_power_status(DriveContext& drive, uint8_t status) {
  // An unchanged status raises no event, so repeating the same status does not queue another power
  // notification.
  if (status == drive.power_status) return;
  drive.power_status = status;
  drive.power_event_pending = 1;
}

bool drive_has_medium(const DriveContext& drive) { return drive.image != nullptr && drive.image->is_open(); }

void set_drive_image(DriveContext& drive, ImageSource* source) {
  std::lock_guard<std::mutex> guard(drive.lock);
  ImageSource* previous = std::exchange(drive.image, source);
  // Dropped under the lock, as an unmount does: when no read holds the source
  // this is the last reference and it closes here.
  if (previous != nullptr) release(previous);
}

void update_media_profile(DriveContext& drive) {
  std::lock_guard<std::mutex> guard(drive.lock);
  set_media_state(drive, drive_has_medium(drive) ? media_state::kPresent : media_state::kNoMedium);
  // Both profiles are cleared first so that at most one of them is ever current.
  apply_profile(drive.features, profile::kCdRom, false);
  apply_profile(drive.features, profile::kDvdRom, false);
  if (drive.image != nullptr) {
    // This tests only that an image is set, not that it is open. A mounted but unopened image
    // therefore still gets its profile while the media state says no medium.
    apply_profile(drive.features, drive.image->large_image() ? profile::kDvdRom : profile::kCdRom, true);
  }
}

}  // namespace ondrel
