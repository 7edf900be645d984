/*
 * Reads and writes the tray's settings in two stores: the auto-mount DWORD under the daemon's
 * parameters key in a registry kept in the daemon's state directory, and per-user values (the
 * auto-verify DWORD and the editor command string) at the root of a file hive in a folder under
 * the user's config directory. Readers create nothing; a missing folder, store, key or value reads
 * as on, or as no editor command. Writers create the hive, or the key path, when needed and report
 * any failure as false.
 */
#include "tray/app/client/settings_store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "shared/folders/state_directory.h"
#include "shared/hive/file_hive.h"
#include "shared/hive/registry.h"
#include "shared/hive/registry_paths.h"
#include "shared/hive/registry_types.h"
#include "shared/records/endian.h"
#include "shared/text/utf16.h"

namespace corv::app {
namespace {

constexpr std::size_t kDwordSize = 4;
constexpr uint32_t kOn = 1;
constexpr uint32_t kOff = 0;

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Falls back from $HOME to the effective user's password entry, then to "/".
std::string home_directory() {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  if (const struct passwd* entry = ::getpwuid(::geteuid())) {
    if (entry->pw_dir != nullptr) return entry->pw_dir;
  }
  return "/";
}

std::string user_config_directory() {
  const std::string xdg = env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and the home-based default used instead.
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home = home_directory();
  // Worked example: HOME "/home/u/" gives "/home/u/.config", while HOME "/" gives "/.config"
  // rather than "//.config".
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return (home == "/" ? std::string() : home) + "/.config";
}

bool folder_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string daemon_parameters_key_path() {
  // The registry path joins the services key and the daemon's subpath with a backslash, registry
  // style.
  return std::string(platform::kServicesKeyPath) + "\\" + std::string(kDaemonParametersSubpath);
}

// Four little-endian bytes holding 1 or 0, the REG_DWORD layout dword_option_is_on reads back.
std::vector<uint8_t> dword_bytes(bool on) {
  std::vector<uint8_t> bytes(kDwordSize);
  store_le32(bytes.data(), on ? kOn : kOff);
  return bytes;
}

bool read_user_option(const std::string& folder, std::string_view name) {
  // Reading must not make the store: a missing folder is a missing key.
  if (!folder_exists(folder)) return true;
  // A hive that cannot be opened, or a value that cannot be read, falls back to the on default,
  // like a missing folder.
  std::unique_ptr<platform::FileHive> hive;
  std::unique_ptr<platform::HiveKey> key;
  if (!nt_success(platform::FileHive::create(folder, &hive)) || !nt_success(hive->open_root(&key))) return true;
  platform::StoredValue value;
  if (!nt_success(key->read_value(name, &value))) return true;
  return dword_option_is_on(value.data.data(), value.data.size());
}

bool write_user_value(const std::string& folder, std::string_view name, uint32_t type,
                      const std::vector<uint8_t>& data) {
  std::unique_ptr<platform::FileHive> hive;
  std::unique_ptr<platform::HiveKey> key;
  if (!nt_success(platform::FileHive::create(folder, &hive)) || !nt_success(hive->open_root(&key))) return false;
  return nt_success(key->write_value(name, type, data));
}

bool write_user_option(const std::string& folder, std::string_view name, bool on) {
  return write_user_value(folder, name, platform::REG_DWORD, dword_bytes(on));
}

std::optional<platform::StoredValue> read_user_value(const std::string& folder, std::string_view name) {
  // Checked first so that reading never creates a hive folder; any failure reads as no value.
  if (!folder_exists(folder)) return std::nullopt;
  std::unique_ptr<platform::FileHive> hive;
  std::unique_ptr<platform::HiveKey> key;
  if (!nt_success(platform::FileHive::create(folder, &hive)) || !nt_success(hive->open_root(&key))) {
    return std::nullopt;
  }
  platform::StoredValue value;
  if (!nt_success(key->read_value(name, &value))) return std::nullopt;
  return value;
}

}  // namespace

SettingsLocations default_settings_locations() {
  // The user folder sits under the config directory; the daemon side uses the platform's state
  // directory.
  return SettingsLocations{user_config_directory() + "/" + std::string(kUserSettingsFolderName),
                           platform::resolve_state_directory()};
}

bool dword_option_is_on(const uint8_t* data, std::size_t size) {
  // Data longer than a DWORD counts as on.
  if (size > kDwordSize) return true;
  uint8_t buffer[kDwordSize];
  store_le32(buffer, kOn);
  // Shorter data overlays the low bytes of a stored 1: no bytes reads as on, a single 0x00 as off,
  // {0,0} as off.
  for (std::size_t i = 0; i < size; ++i) buffer[i] = data[i];
  return load_le32(buffer) != 0;
}

bool SettingsStore::read_automount() const {
  const std::string folder = platform::registry_folder(locations_.daemon_state_directory);
  // A missing registry folder means the daemon never stored the option: on by default, and nothing
  // is created.
  if (!folder_exists(folder)) return true;
  std::unique_ptr<platform::Registry> registry;
  std::unique_ptr<platform::RegistryKey> key;
  if (!nt_success(platform::Registry::create(folder, &registry)) ||
      !nt_success(registry->open_key(daemon_parameters_key_path(), &key))) {
    return true;
  }
  platform::StoredValue value;
  if (!nt_success(key->read_value(kAutoMountValue, &value))) return true;
  return dword_option_is_on(value.data.data(), value.data.size());
}

bool SettingsStore::write_automount(bool on) const {
  std::unique_ptr<platform::Registry> registry;
  if (!nt_success(platform::Registry::create(platform::registry_folder(locations_.daemon_state_directory), &registry))) {
    return false;
  }
  const std::string path = daemon_parameters_key_path();
  std::unique_ptr<platform::RegistryKey> key;
  if (!nt_success(registry->open_key(path, &key))) {
    // Creates the whole key path when the key is missing, then opens it again.
    if (!nt_success(registry->create_key_path(path)) || !nt_success(registry->open_key(path, &key))) return false;
  }
  return nt_success(key->set_value(kAutoMountValue, platform::REG_DWORD, dword_bytes(on)));
}

bool SettingsStore::read_autoverify() const { return read_user_option(locations_.user_settings_folder, kAutoVerifyValue); }

bool SettingsStore::write_autoverify(bool on) const {
  return write_user_option(locations_.user_settings_folder, kAutoVerifyValue, on);
}

std::optional<std::string> SettingsStore::read_editor_command() const {
  const std::optional<platform::StoredValue> value = read_user_value(locations_.user_settings_folder, kEditorCommandValue);
  // A value of any other type is treated as no command.
  if (!value || value->type != platform::REG_SZ) return std::nullopt;
  std::u16string text = platform::utf16_from_bytes(value->data);
  // REG_SZ data may or may not carry its terminator; the text ends at the first NUL.
  if (const std::size_t nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
  // Without a NUL the whole data is the text.
  return platform::utf16_to_utf8(text);
}

bool SettingsStore::write_editor_command(std::string_view command) const {
  // Text that cannot convert to UTF-16 is not stored.
  const std::optional<std::u16string> text = platform::utf8_to_utf16(command);
  if (!text) return false;
  std::vector<uint8_t> data = platform::utf16_bytes(*text);
  // Two zero bytes add the UTF-16 terminator; the reader accepts data with or without it.
  data.push_back(0);
  data.push_back(0);
  return write_user_value(locations_.user_settings_folder, kEditorCommandValue, platform::REG_SZ, data);
}

}  // namespace corv::app
