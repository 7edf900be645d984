#pragma once
// Target names: each present drive is the target
// "iqn.2026-12.org.corvadel:drive<N>", N its drive identifier (the first
// column of `corvadelctl list`), with LUN 0.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corv::iscsi {

inline constexpr std::string_view kTargetNamePrefix = "iqn.2026-12.org.corvadel:drive";
inline constexpr uint16_t kPortalGroupTag = 1;
// The file in the daemon's runtime folder that holds the portal ("ADDR:PORT"
// and a newline) while the target listens, for clients that list targets.
inline constexpr std::string_view kPortalFileName = "iscsi-portal";

inline std::string target_name(uint32_t drive_id) {
  return std::string(kTargetNamePrefix) + std::to_string(drive_id);
}

// The drive identifier a target name names; nullopt for any other name.
// iSCSI names compare without regard to case, as the initiator may have
// normalised them.
inline std::optional<uint32_t> drive_of_target_name(std::string_view name) {
  if (name.size() <= kTargetNamePrefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < kTargetNamePrefix.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
    if (c != kTargetNamePrefix[i]) return std::nullopt;
  }
  const std::string_view digits = name.substr(kTargetNamePrefix.size());
  if (digits[0] == '0') return std::nullopt;
  uint32_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

}  // namespace corv::iscsi
