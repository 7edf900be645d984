/*
 * Builds the parameters key path from the driver's registry path and opens or creates the key
 * through the kernel registry. When the path is refused, both open and create answer
 * STATUS_OBJECT_NAME_NOT_FOUND without touching the registry.
 */
#include "driver/core/persist/parameters_key.h"

#include "driver/core/bus/driver_globals.h"
#include "driver/platform/kernel.h"
#include "shared/text/utf16.h"

namespace ondrel {

using corv::platform::RegistryKey;

std::optional<std::string> parameters_key_path(const DriverGlobals& driver) {
  if (driver.old_platform || driver.registry_path.empty()) return std::nullopt;
  std::string path = driver.registry_path + "\\" + std::string(kParametersSubkey);
  std::optional<std::u16string> wide = corv::platform::utf8_to_utf16(path);
  // The limit counts UTF-16 code units, so 119 characters (238 bytes) pass and 120 (240 bytes)
  // fail; a path that cannot be converted is refused too.
  if (!wide || wide->size() * sizeof(char16_t) >= kParametersPathLimitBytes) return std::nullopt;
  return path;
}

corv::NTSTATUS open_parameters_key(DriverGlobals& driver, std::unique_ptr<RegistryKey>* key) {
  std::optional<std::string> path = parameters_key_path(driver);
  if (!path) return corv::STATUS_OBJECT_NAME_NOT_FOUND;
  return driver.kernel->registry().open_key(*path, key);
}

corv::NTSTATUS create_parameters_key(DriverGlobals& driver, std::unique_ptr<RegistryKey>* key) {
  std::optional<std::string> path = parameters_key_path(driver);
  if (!path) return corv::STATUS_OBJECT_NAME_NOT_FOUND;
  return driver.kernel->registry().create_key(*path, corv::platform::REG_OPTION_NON_VOLATILE, key);
}

// Slot 3 gives "3" and "3_Properties".
std::string drive_record_value_name(uint32_t slot) { return std::to_string(slot); }
std::string properties_value_name(uint32_t slot) { return std::to_string(slot) + "_Properties"; }

}  // namespace ondrel
