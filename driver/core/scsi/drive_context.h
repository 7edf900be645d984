#pragma once
// DriveContext: the state of one virtual drive that its SCSI command execution
// works on: identity and SCSI address, the mounted image, media and event state,
// mode page state, the feature list, the DVD region state, and the drive lock.
// The bus's drive object owns one; the bus sets the identity fields at creation.
//
// Invariants and locking:
// - `lock` is held for the whole execution of a request (execute_srb releases
//   it only around the image read) and for every change of `image`.
// - Every field below the lock is read and written only with `lock` held.
// - `image` holds one reference (the drive's own) on the source it points to;
//   the read path takes a second one for the time it runs without the lock, so
//   replacing the image never frees a source a read is still using.
#include <cstdint>
#include <functional>
#include <mutex>

#include "driver/core/scsi/feature_list.h"
#include "driver/core/scsi/mode_pages.h"
#include "driver/core/scsi/rpc_state.h"
#include "driver/image/image_source.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

// SCSI address of a drive on the virtual bus: port of the bus, path 0,
// target = slot, LUN 0.
struct ScsiAddress {
  uint8_t port_number = 0;
  uint8_t path_id = 0;
  uint8_t target_id = 0;
  uint8_t lun = 0;
};

namespace media_state {
inline constexpr uint8_t kNoMedium = 0;
inline constexpr uint8_t kPresent = 1;
inline constexpr uint8_t kTrayOpen = 2;
}  // namespace media_state

// Pending media event (GET EVENT STATUS NOTIFICATION, media class).
namespace media_event {
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kNewMedia = 2;
inline constexpr uint8_t kMediaRemoval = 3;
}  // namespace media_event

class DriveContext {
 public:
  DriveContext() = default;
  // Releases the drive's reference on its image.
  ~DriveContext();
  DriveContext(const DriveContext&) = delete;
  DriveContext& operator=(const DriveContext&) = delete;

  // Identity, set by the bus when it creates the drive.
  uint32_t drive_id = 0;
  ScsiAddress address;
  void* device_object = nullptr;  // handed to the claim request

  // The drive lock.
  std::mutex lock;

  // --- guarded by `lock` ---
  ImageSource* image = nullptr;  // the mounted image (one reference), or none
  uint8_t device_claimed = 0;
  uint8_t media_state = media_state::kNoMedium;
  uint8_t media_event = media_event::kNone;
  uint8_t power_event_pending = 0;
  uint8_t power_status = 1;  // reported by GET EVENT STATUS NOTIFICATION
  uint8_t prevent = 0;             // PREVENT ALLOW MEDIUM REMOVAL prevent bit
  uint8_t persistent_prevent = 0;  // and its persistent bit
  ModePageState mode_pages;
  FeatureList features = initial_feature_list();
  RpcState rpc = rpc_state::kInitial;

  // Saves the properties record (the RPC state) after SEND KEY changed it and
  // returns the save's status (a failure is reported to the command; the new
  // state stays). Set by the owner; called with `lock` held, so it must not
  // take it. Does nothing when empty.
  std::function<corv::NTSTATUS(DriveContext&)> save_properties;
};

// Stores the media state and the media event it implies: 1 raises "new media",
// 0 and 2 raise "media removal"; other values only store the state.
// REQUIRES: drive.lock held.
void set_media_state(DriveContext& drive, uint8_t state);

// Stores a changed power status and marks a power event pending.
// REQUIRES: drive.lock held.
void set_power_status(DriveContext& drive, uint8_t status);

// True when an image is mounted and open. REQUIRES: drive.lock held.
bool drive_has_medium(const DriveContext& drive);

// Replaces the drive's image under the drive lock: the drive takes over the
// caller's reference on `source` (which may be null: unmount) and releases its
// reference on the previous image, which is freed unless a read still holds it.
// The caller then runs update_media_profile.
void set_drive_image(DriveContext& drive, ImageSource* source);

// After every change of the image: under the drive lock, sets the media state
// (present when an image is mounted and open, else no medium, raising the
// matching media event) and makes the CD-ROM or DVD-ROM profile current, or
// none for an empty drive.
void update_media_profile(DriveContext& drive);

}  // namespace ondrel
