/*
 * Gives volumes drive letters and serves the three mount manager control codes through one device.
 * volume_arrived and create_point add "\DosDevices\X:" links in the kernel's object names and
 * record each one in points_. keep_letter stores the volume's unique id under kMountedDevicesPath,
 * so a later arrival can get the same letter back. volume_removed drops links but leaves the
 * stored letters, while delete drops both. Every change to points_, the links and the registry
 * runs under mutex_. A failed registry write sets resave_needed_ or forget_again_, and the next
 * successful create or delete runs resave_locked.
 */
#include "driver/platform/mount/mount_manager.h"

#include <algorithm>

#include "driver/platform/kernel.h"
#include "shared/hive/registry_types.h"
#include "shared/text/utf16.h"

namespace corv::platform {
namespace {

// A name that does not convert to UTF-16 gives an empty id.
std::vector<uint8_t> unique_id_of(std::string_view device_name) {
  auto wide = utf8_to_utf16(device_name);
  return utf16_bytes(wide ? std::u16string_view(*wide) : std::u16string_view());
}

// The letter of a drive letter link ("\DosDevices\E:", "\??\e:"), upper case;
// 0 for any other name.
char letter_of_link(std::string_view link) {
  std::string canonical = ObjectNamespace::canonical(link);
  if (canonical.size() != 6 || canonical.compare(0, 4, "\\??\\") != 0 || canonical[5] != ':') return 0;
  char letter = canonical[4];
  return (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : 0;
}

bool same_name(std::string_view a, std::string_view b) {
  return ObjectNamespace::canonical(a) == ObjectNamespace::canonical(b);
}

// An empty criteria field matches anything; the unique id is compared byte for byte.
bool matches(const MountPoint& point, const MountPoint& criteria) {
  return (criteria.symbolic_link.empty() || same_name(point.symbolic_link, criteria.symbolic_link)) &&
         (criteria.unique_id.empty() || point.unique_id == criteria.unique_id) &&
         (criteria.device_name.empty() || same_name(point.device_name, criteria.device_name));
}

// Returning the status it completed with lets each dispatch path end in one statement.
NTSTATUS finish(Request& request, NTSTATUS status, uint64_t information) {
  complete_request(request, status, information);
  return status;
}

}  // namespace

MountManager::MountManager(Kernel& kernel) : kernel_(kernel) {
  driver_.kernel = &kernel;
  driver_.name = "\\Driver\\MountPointManager";
  auto succeed = [](Device&, Request& request) { return finish(request, STATUS_SUCCESS, 0); };
  driver_.dispatch[major::kCreate] = succeed;
  driver_.dispatch[major::kClose] = succeed;
  driver_.dispatch[major::kCleanup] = succeed;
  driver_.dispatch[major::kDeviceControl] = [this](Device&, Request& request) { return dispatch_control(request); };
}

NTSTATUS MountManager::install() {
  // The MountedDevices key is made first; if that fails, no device is created.
  NTSTATUS status = kernel_.registry().create_key_path(kMountedDevicesPath);
  if (!nt_success(status)) return status;
  Device* device = nullptr;
  status = create_device(driver_, DeviceSpec{std::string(kMountPointManagerName), device_type::kUnknown, 0}, nullptr,
                         &device);
  if (!nt_success(status)) return status;
  device->clear_flags(device_flag::kDeviceInitializing);
  return STATUS_SUCCESS;
}

std::string MountManager::letter_link(char letter) { return std::string("\\DosDevices\\") + letter + ":"; }

DeviceRef MountManager::device_for_letter(char letter) const {
  DeviceRef device;
  if (!nt_success(kernel_.names().lookup_device(letter_link(letter), &device))) return nullptr;
  return device;
}

std::vector<MountPoint> MountManager::mount_points() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return points_;
}

bool MountManager::letter_kept(char letter, std::vector<uint8_t>* unique_id) const {
  std::unique_ptr<RegistryKey> key;
  // A missing key and a missing value both read as "not kept"; the stored bytes are moved into
  // *unique_id only when it is given.
  if (!nt_success(kernel_.registry().open_key(kMountedDevicesPath, &key))) return false;
  StoredValue value;
  if (!nt_success(key->read_value(letter_link(letter), &value))) return false;
  if (unique_id != nullptr) *unique_id = std::move(value.data);
  return true;
}

NTSTATUS MountManager::keep_letter(char letter, const std::vector<uint8_t>& unique_id) {
  std::unique_ptr<RegistryKey> key;
  NTSTATUS status = kernel_.registry().create_key(kMountedDevicesPath, REG_OPTION_NON_VOLATILE, &key);
  if (!nt_success(status)) return status;
  return key->set_value(letter_link(letter), REG_BINARY, unique_id);
}

NTSTATUS MountManager::forget_letter(char letter) {
  const NTSTATUS status = kernel_.registry().delete_value(kMountedDevicesPath, letter_link(letter));
  // Not-found counts as success, so forgetting a letter that was never kept succeeds.
  return status == STATUS_OBJECT_NAME_NOT_FOUND ? STATUS_SUCCESS : status;
}

void MountManager::resave_locked() {
  if (!resave_needed_) return;
  bool saved = true;
  for (auto it = forget_again_.begin(); it != forget_again_.end();) {
    // A letter that a current point links again is not deleted, because the loop below keeps it
    // anew; it only leaves the set.
    const bool linked = std::any_of(points_.begin(), points_.end(), [&](const MountPoint& point) {
      return letter_of_link(point.symbolic_link) == *it;
    });
    if (linked || nt_success(forget_letter(*it))) {
      it = forget_again_.erase(it);
    } else {
      // The letter stays in the set for the next attempt, and resave_needed_ stays set.
      saved = false;
      ++it;
    }
  }
  for (const MountPoint& point : points_) {
    if (char letter = letter_of_link(point.symbolic_link)) saved &= nt_success(keep_letter(letter, point.unique_id));
  }
  resave_needed_ = !saved;
}

NTSTATUS MountManager::link_letter(char letter, const std::string& device_name) {
  // points_ gets an entry only when the link was created, so a failed link leaves no point behind.
  NTSTATUS status = kernel_.names().create_symbolic_link(letter_link(letter), device_name);
  if (nt_success(status)) points_.push_back(MountPoint{letter_link(letter), unique_id_of(device_name), device_name});
  return status;
}

void MountManager::volume_arrived(std::string_view device_name) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string name(device_name);
  const std::vector<uint8_t> unique_id = unique_id_of(name);
  bool has_kept_letter = false;
  // First every kept letter whose stored id equals this volume's is restored; a letter whose link
  // already exists still counts as kept but is not linked again.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::vector<uint8_t> owner;
    if (!letter_kept(letter, &owner) || owner != unique_id) continue;
    has_kept_letter = true;
    if (!kernel_.names().exists(letter_link(letter))) link_letter(letter, name);
  }
  // A volume with any kept letter gets no new letter, even if none of its letters could be linked.
  if (has_kept_letter) return;
  // Otherwise it takes the lowest letter from D that is neither linked nor kept. For example, with
  // D: and E: linked and F kept for an absent volume, it gets G.
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    if (kernel_.names().exists(letter_link(letter)) || letter_kept(letter, nullptr)) continue;
    if (nt_success(link_letter(letter, name))) {
      // The link stays even when the save fails; resave_needed_ makes a later create or delete
      // write it again.
      if (!nt_success(keep_letter(letter, unique_id))) resave_needed_ = true;
      return;
    }
  }
}

void MountManager::volume_removed(std::string_view device_name) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = points_.begin(); it != points_.end();) {
    // Only the links and points go; the registry values stay, so the volume gets its letters back
    // when it returns.
    if (same_name(it->device_name, device_name)) {
      kernel_.names().delete_symbolic_link(it->symbolic_link);
      it = points_.erase(it);
    } else {
      ++it;
    }
  }
}

NTSTATUS MountManager::dispatch_control(Request& request) {
  switch (request.control_code) {
    case IOCTL_MOUNTMGR_QUERY_POINTS:
      return query_or_delete(request, false);
    case IOCTL_MOUNTMGR_DELETE_POINTS:
      return query_or_delete(request, true);
    case IOCTL_MOUNTMGR_CREATE_POINT:
      return create_point(request);
    default:
      return finish(request, STATUS_INVALID_DEVICE_REQUEST, 0);
  }
}

NTSTATUS MountManager::query_or_delete(Request& request, bool remove) {
  // Both lengths are cut to the buffer's real size, so an overstated length cannot read or write
  // past it.
  const std::size_t input_length = std::min<std::size_t>(request.input_length, request.system_buffer.size());
  const std::size_t output_length = std::min<std::size_t>(request.output_length, request.system_buffer.size());
  MountPoint criteria;
  // The whole input is read before the answer is written over it.
  if (!parse_mount_point_input(std::span<const uint8_t>(request.system_buffer.data(), input_length), &criteria)) {
    return finish(request, STATUS_INVALID_PARAMETER, 0);
  }
  if (output_length < mount_points::kHeaderSize) return finish(request, STATUS_INVALID_PARAMETER, 0);

  std::lock_guard<std::mutex> lock(mutex_);
  // A named device must exist, even though matching only compares names.
  if (!criteria.device_name.empty()) {
    DeviceRef device;
    if (!nt_success(kernel_.names().lookup_device(criteria.device_name, &device))) {
      return finish(request, STATUS_OBJECT_NAME_NOT_FOUND, 0);
    }
  }
  std::vector<MountPoint> found;
  for (const MountPoint& point : points_) {
    if (matches(point, criteria)) found.push_back(point);
  }
  // A named link that matches nothing is an error; other criteria that match nothing give an
  // answer with count 0.
  if (!criteria.symbolic_link.empty() && found.empty()) return finish(request, STATUS_OBJECT_NAME_NOT_FOUND, 0);

  const uint32_t size =
      write_mount_points(found, std::span<uint8_t>(request.system_buffer.data(), output_length));
  // Returning here, before any deletion, is why delete removes points only when the whole answer
  // fits.
  if (size > output_length) return finish(request, STATUS_BUFFER_OVERFLOW, mount_points::kHeaderSize);
  bool unsaved = false;
  if (remove) {
    for (const MountPoint& point : found) {
      kernel_.names().delete_symbolic_link(point.symbolic_link);
      // The link goes even when forgetting its letter fails; the letter then waits in
      // forget_again_.
      if (char letter = letter_of_link(point.symbolic_link); letter != 0 && !nt_success(forget_letter(letter))) {
        unsaved = true;
        forget_again_.insert(letter);
      }
      auto kept = std::find_if(points_.begin(), points_.end(), [&](const MountPoint& each) {
        return same_name(each.symbolic_link, point.symbolic_link);
      });
      if (kept != points_.end()) points_.erase(kept);
    }
  }
  if (unsaved) {
    resave_needed_ = true;
    // Information still carries the answer's size, because the answer was written and the links
    // did change.
    return finish(request, STATUS_UNEXPECTED_IO_ERROR, size);
  }
  if (remove && !found.empty()) resave_locked();
  return finish(request, STATUS_SUCCESS, size);
}

NTSTATUS MountManager::create_point(Request& request) {
  const std::size_t input_length = std::min<std::size_t>(request.input_length, request.system_buffer.size());
  std::string link;
  std::string device_name;
  if (!parse_create_point_input(std::span<const uint8_t>(request.system_buffer.data(), input_length), &link,
                                &device_name)) {
    return finish(request, STATUS_INVALID_PARAMETER, 0);
  }
  const char letter = letter_of_link(link);
  if (letter == 0) return finish(request, STATUS_INVALID_PARAMETER, 0);

  std::lock_guard<std::mutex> lock(mutex_);
  DeviceRef device;
  if (!nt_success(kernel_.names().lookup_device(device_name, &device))) {
    return finish(request, STATUS_OBJECT_NAME_NOT_FOUND, 0);
  }
  // The link and unique id are built from the device's own name when it has one, not from the name
  // in the request.
  const std::string& name = device->name().empty() ? device_name : device->name();
  NTSTATUS status = link_letter(letter, name);
  if (!nt_success(status)) return finish(request, status, 0);
  // The link stays when its letter cannot be kept, and resave_needed_ keeps the save pending.
  if (!nt_success(keep_letter(letter, unique_id_of(name)))) {
    resave_needed_ = true;
    return finish(request, STATUS_UNEXPECTED_IO_ERROR, 0);
  }
  resave_locked();
  return finish(request, STATUS_SUCCESS, 0);
}

}  // namespace corv::platform
