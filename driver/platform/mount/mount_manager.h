#pragma once
// The mount manager stand-in: the device "\Device\MountPointManager", which
// answers IOCTL_MOUNTMGR_QUERY_POINTS, IOCTL_MOUNTMGR_CREATE_POINT and
// IOCTL_MOUNTMGR_DELETE_POINTS (records in mount_records.h), and the drive
// letters of volumes.
//
// A mount point here is a drive letter link "\DosDevices\X:" to a volume's
// device. A volume's unique id is its device name in UTF-16LE. The letters are
// kept, as the platform keeps them, in the persistent registry under
// kMountedDevicesPath: one REG_BINARY value "\DosDevices\X:" per letter,
// holding the unique id of the volume it belongs to.
//
// When a volume arrives (the CD-ROM class announces a started CD-ROM device),
// it gets back the letters kept for it whose links are free; a volume with no
// kept letter gets the lowest letter from D that is neither linked nor kept for
// another volume, and the letter is kept. When a volume goes, its links go,
// but its kept letters stay for its return. Creating a mount point makes the
// link and keeps the letter; deleting one removes both.
//
// Answers:
//   query   input shorter than a MOUNTMGR_MOUNT_POINT or names outside it ->
//           STATUS_INVALID_PARAMETER; a device named that does not exist ->
//           STATUS_OBJECT_NAME_NOT_FOUND; a link named that is no mount point
//           -> STATUS_OBJECT_NAME_NOT_FOUND; output shorter than the answer's
//           header -> STATUS_INVALID_PARAMETER; shorter than the answer ->
//           STATUS_BUFFER_OVERFLOW with the header (Information 8); else the
//           matching mount points (Information = answer size)
//   delete  the same checks and answer; the matching points are deleted only
//           when the whole answer fits
//   create  malformed input -> STATUS_INVALID_PARAMETER; a link that is not a
//           drive letter link -> STATUS_INVALID_PARAMETER; a device that does
//           not exist -> STATUS_OBJECT_NAME_NOT_FOUND; a link that exists ->
//           STATUS_OBJECT_NAME_COLLISION
//   A delete or create whose links changed but whose kept letters could not
//   be changed in the registry answers STATUS_UNEXPECTED_IO_ERROR; the links
//   stay as changed, and last_write_failure() (registry/file_hive.h) of the
//   calling thread tells which file failed and why. The next create or delete
//   that saves its own letter then writes every current mount point's letter
//   again and deletes the letters it could not forget, so that a restart
//   does not bring back a mixture of old and new letters.
//
// Thread safety: safe for concurrent use.
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver/platform/io/device.h"
#include "driver/platform/mount/mount_records.h"

namespace corv::platform {

class Kernel;

inline constexpr std::string_view kMountPointManagerName = "\\Device\\MountPointManager";
inline constexpr std::string_view kMountedDevicesPath = "\\Registry\\Machine\\System\\MountedDevices";

class MountManager {
 public:
  explicit MountManager(Kernel& kernel);
  // Creates the mount manager's device and its registry key.
  NTSTATUS install();

  void volume_arrived(std::string_view device_name);
  void volume_removed(std::string_view device_name);

  // "\DosDevices\X:".
  static std::string letter_link(char letter);
  // The volume's device behind letter X, when it has one.
  DeviceRef device_for_letter(char letter) const;
  // The current mount points (for listings and tests).
  std::vector<MountPoint> mount_points() const;

  DriverObject& driver() { return driver_; }

 private:
  NTSTATUS dispatch_control(Request& request);
  NTSTATUS query_or_delete(Request& request, bool remove);
  NTSTATUS create_point(Request& request);
  // REQUIRES: mutex_ held.
  NTSTATUS link_letter(char letter, const std::string& device_name);
  bool letter_kept(char letter, std::vector<uint8_t>* unique_id) const;
  NTSTATUS keep_letter(char letter, const std::vector<uint8_t>& unique_id);
  NTSTATUS forget_letter(char letter);
  // After a failed save: keeps every current point's letter again and forgets
  // the letters left over. REQUIRES: mutex_ held.
  void resave_locked();

  Kernel& kernel_;
  DriverObject driver_;
  mutable std::mutex mutex_;
  std::vector<MountPoint> points_;
  bool resave_needed_ = false;  // guarded by mutex_
  std::set<char> forget_again_;  // guarded by mutex_
};

}  // namespace corv::platform
