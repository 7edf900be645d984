#pragma once
// The driver's parameters key: its service registry path followed by
// "\parameters", where the drive records and the "Disable_AutoMount" switch
// live. It is used only when the driver kept its registry path (not on the old
// platform) and the key's path is shorter than 240 bytes as a wide string.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shared/hive/registry.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

struct DriverGlobals;

inline constexpr std::string_view kParametersSubkey = "parameters";
inline constexpr std::string_view kDisableAutoMountValue = "Disable_AutoMount";
// Longest usable key path: below 240 bytes of UTF-16, i.e. 119 characters.
inline constexpr std::size_t kParametersPathLimitBytes = 240;

// The key's full path, or nothing when the driver must not use it.
std::optional<std::string> parameters_key_path(const DriverGlobals& driver);

// Opens the key for reading; STATUS_OBJECT_NAME_NOT_FOUND also when the path
// is not usable.
corv::NTSTATUS open_parameters_key(DriverGlobals& driver, std::unique_ptr<corv::platform::RegistryKey>* key);
// Opens the key for writing, creating it (non-volatile) when missing.
corv::NTSTATUS create_parameters_key(DriverGlobals& driver, std::unique_ptr<corv::platform::RegistryKey>* key);

// Value names of a slot: "%d" and "%d_Properties".
std::string drive_record_value_name(uint32_t slot);
std::string properties_value_name(uint32_t slot);

}  // namespace ondrel
