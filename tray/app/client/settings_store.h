#pragma once
// The tray program's two options, each a REG_DWORD whose nonzero or missing
// value means ON (despite the names):
//
//   "Disable_AutoMount"   automount: the daemon mounts the saved images again
//                         when it starts. Kept in the daemon's own persistent
//                         registry, in its parameters key
//                         "\Registry\Machine\System\CurrentControlSet\Services\ondrel\parameters",
//                         under the daemon's state directory.
//   "Disable_AutoVerify"  autoverify of UIF images before mounting. Kept in the
//                         user's settings store: a registry-like folder (one
//                         file per value, written atomically) standing for the
//                         key "SOFTWARE\Corvadel" of the user.
//
// Reading never fails: a missing store, key or value, a value that cannot be
// read or one longer than 4 bytes all read as ON. Writing opens the key, or
// creates it (and the folders above it) when missing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corv::app {

inline constexpr std::string_view kAutoMountValue = "Disable_AutoMount";
inline constexpr std::string_view kAutoVerifyValue = "Disable_AutoVerify";
// The companion image editor's command (REG_SZ in the user's settings store),
// standing for the "open" command of the editor's document class.
inline constexpr std::string_view kEditorCommandValue = "EditorCommand";
// Below the platform's services key.
inline constexpr std::string_view kDaemonParametersSubpath = "ondrel\\parameters";
// The settings store's folder name below the user's configuration folder.
inline constexpr std::string_view kUserSettingsFolderName = "Corvadel";

struct SettingsLocations {
  // The user's settings store ("SOFTWARE\Corvadel").
  std::string user_settings_folder;
  // The daemon's state directory (its persistent registry is inside).
  std::string daemon_state_directory;
};

// $XDG_CONFIG_HOME/Corvadel (else ~/.config/Corvadel; an empty or relative
// XDG_CONFIG_HOME is ignored), and the daemon's state directory as the daemon
// finds it ($ONDREL_STATE_DIR, else $XDG_STATE_HOME/ondrel, else
// ~/.local/state/ondrel).
SettingsLocations default_settings_locations();

// The option's answer for a stored value: the registry read of a 4-byte
// buffer preset to 1. Bytes beyond 4 make the read fail (ON); fewer bytes
// overwrite only the start of the preset.
bool dword_option_is_on(const uint8_t* data, std::size_t size);

class SettingsStore {
 public:
  explicit SettingsStore(SettingsLocations locations) : locations_(std::move(locations)) {}

  bool read_automount() const;
  // False when the key could not be opened or created or the value not written.
  bool write_automount(bool on) const;
  bool read_autoverify() const;
  bool write_autoverify(bool on) const;

  // The editor's command text; nothing when the store or the value is
  // missing or is not a REG_SZ.
  std::optional<std::string> read_editor_command() const;
  bool write_editor_command(std::string_view command) const;

  const SettingsLocations& locations() const { return locations_; }

 private:
  SettingsLocations locations_;
};

}  // namespace corv::app
