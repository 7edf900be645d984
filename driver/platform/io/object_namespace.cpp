/*
 * Keeps one map from canonical names to entries that are either a device or a link, with all
 * access under one mutex. canonical builds the key every call looks up by, so names given in any
 * ASCII case or folder alias meet the same entry. lookup_device follows link targets through the
 * same keys until it reaches a device.
 */
#include "driver/platform/io/object_namespace.h"

#include <array>

namespace corv::platform {
namespace {

constexpr int kMaxLinkHops = 16;

// Only text is folded, so prefix must already be in lower case.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string ObjectNamespace::canonical(std::string_view name) {
  // Prefixes in lower case; all three spell the per-session device folder.
  static constexpr std::array<std::string_view, 2> kAliases = {"\\dosdevices\\", "\\global??\\"};
  std::string out;
  for (std::string_view alias : kAliases) {
    if (starts_with_folded(name, alias)) {
      out = "\\??\\";
      name.remove_prefix(alias.size());
      break;
    }
  }
  for (char c : name) out.push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
  return out;
}

NTSTATUS ObjectNamespace::insert_device(std::string_view name, DeviceRef device) {
  if (name.empty() || name[0] != '\\') return STATUS_OBJECT_NAME_INVALID;
  std::lock_guard<std::mutex> lock(mutex_);
  // try_emplace leaves an existing entry untouched, so a name already used by either a device or a
  // link is refused and nothing changes.
  auto [it, inserted] = entries_.try_emplace(canonical(name));
  if (!inserted) return STATUS_OBJECT_NAME_COLLISION;
  it->second.display_name = std::string(name);
  it->second.device = std::move(device);
  return STATUS_SUCCESS;
}

void ObjectNamespace::remove_device(std::string_view name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(canonical(name));
  // A link under that name is left in place; only device entries are erased.
  if (it != entries_.end() && it->second.device) entries_.erase(it);
}

NTSTATUS ObjectNamespace::create_symbolic_link(std::string_view link, std::string_view target) {
  if (link.empty() || link[0] != '\\' || target.empty()) return STATUS_OBJECT_NAME_INVALID;
  std::lock_guard<std::mutex> lock(mutex_);
  auto [it, inserted] = entries_.try_emplace(canonical(link));
  if (!inserted) return STATUS_OBJECT_NAME_COLLISION;
  it->second.display_name = std::string(link);
  it->second.link_target = std::string(target);
  return STATUS_SUCCESS;
}

NTSTATUS ObjectNamespace::delete_symbolic_link(std::string_view link) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(canonical(link));
  // Device entries are refused here, so this call cannot remove a device name.
  if (it == entries_.end() || it->second.device) return STATUS_OBJECT_NAME_NOT_FOUND;
  entries_.erase(it);
  return STATUS_SUCCESS;
}

std::optional<std::string> ObjectNamespace::link_target(std::string_view link) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(canonical(link));
  if (it == entries_.end() || it->second.device) return std::nullopt;
  return it->second.link_target;
}

NTSTATUS ObjectNamespace::lookup_device(std::string_view name, DeviceRef* device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string key = canonical(name);
  // Up to 17 lookups: the name itself, then at most 16 link targets. A longer chain, a loop of
  // links or a missing target ends in STATUS_OBJECT_NAME_NOT_FOUND.
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    auto it = entries_.find(key);
    if (it == entries_.end()) break;
    if (it->second.device) {
      *device = it->second.device;
      return STATUS_SUCCESS;
    }
    // The target is canonicalized too, so a link may point through another alias spelling or case.
    key = canonical(it->second.link_target);
  }
  return STATUS_OBJECT_NAME_NOT_FOUND;
}

bool ObjectNamespace::exists(std::string_view name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.count(canonical(name)) != 0;
}

std::vector<std::string> ObjectNamespace::names() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  out.reserve(entries_.size());
  // Display names come out in the order of their canonical keys.
  for (const auto& [key, entry] : entries_) out.push_back(entry.display_name);
  return out;
}

}  // namespace corv::platform
