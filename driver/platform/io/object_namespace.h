#pragma once
// The object name table: device names ("\Device\ondrel") and symbolic links
// ("\DosDevices\E:" -> "\Device\CdRom0"). Names compare without regard to ASCII
// case, and "\DosDevices\" and "\GLOBAL??\" are other spellings of the "\??\"
// folder, as on the platform. A link may name a target that does not exist
// yet; lookups follow links (at most 16 in a row).
//
// Thread safety: safe for concurrent use.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/records/ntstatus.h"

namespace corv::platform {

class Device;
using DeviceRef = std::shared_ptr<Device>;

class ObjectNamespace {
 public:
  // Enters a device under its name. STATUS_OBJECT_NAME_COLLISION when the name
  // is taken (by a device or a link); STATUS_OBJECT_NAME_INVALID when it does
  // not begin with "\".
  NTSTATUS insert_device(std::string_view name, DeviceRef device);
  // Removes a device name; does nothing when the name is not a device.
  void remove_device(std::string_view name);

  // STATUS_OBJECT_NAME_COLLISION when `link` is taken.
  NTSTATUS create_symbolic_link(std::string_view link, std::string_view target);
  // STATUS_OBJECT_NAME_NOT_FOUND when `link` is not a link.
  NTSTATUS delete_symbolic_link(std::string_view link);
  // The target text of a link, when `link` is one.
  std::optional<std::string> link_target(std::string_view link) const;

  // The device a name stands for, following links. STATUS_OBJECT_NAME_NOT_FOUND
  // when the name (or the end of its links) names nothing.
  NTSTATUS lookup_device(std::string_view name, DeviceRef* device) const;
  // Whether the name exists at all (device or link, not followed).
  bool exists(std::string_view name) const;

  // Names as given at creation, for listings and debugging.
  std::vector<std::string> names() const;

  // The form names are compared in: ASCII lower case, the "\??\" folder spelled
  // one way. Exposed for the tests of the aliases.
  static std::string canonical(std::string_view name);

 private:
  struct Entry {
    std::string display_name;
    DeviceRef device;         // set for a device
    std::string link_target;  // set for a link
  };

  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;  // key: canonical name
};

}  // namespace corv::platform
