/*
 * Checks SettingsStore. Automount is written as the Disable_AutoMount value under the daemon's
 * parameters key in its persistent registry, in the state folder; autoverify and the editor
 * command go to a file hive in the user folder. The test reads the daemon side back through
 * platform::Registry to see what the daemon would find. A missing or unreadable value reads as on,
 * reading creates no folder, and a write fails when its folder cannot be made. It also checks the
 * menu toggles and how the default locations follow environment variables.
 */
#include "tray/app/client/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "shared/folders/state_directory.h"
#include "shared/hive/file_hive.h"
#include "shared/hive/registry.h"
#include "shared/hive/registry_paths.h"
#include "shared/hive/registry_types.h"
#include "shared/records/endian.h"
#include "tests/support/disc_fixtures.h"
#include "tray/app/flows/menu_actions.h"

namespace corv::app {
namespace {

// The key path the store writes the automount value under, and the one daemon_value opens to read
// it back.
constexpr char kParametersKey[] = "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\ondrel\\parameters";

// A stat success only shows that something exists at the path; it may be a file or a folder.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The registry read is mimicked: up to four bytes overwrite the start of a buffer preset to 1,
// more than four make the read fail and leave the preset, and any non-zero byte means on. So {}
// keeps the 1 and is on, {0} clears the only set byte and is off, and {0,0,0,0x80} is on.
TEST(DwordOption, ReadsAsTheRegistryReadOfAFourByteBufferPresetToOne) {
  struct Case {
    std::vector<uint8_t> data;
    bool on;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, false},
      {{1, 0, 0, 0}, true},
      {{0, 0, 0, 0x80}, true},
      {{}, true},            // nothing read over the preset 1
      {{0}, false},          // one byte clears the preset's only set byte
      {{0, 0, 0, 0, 0}, true},  // longer than the buffer: the read fails
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dword_option_is_on(c.data.data(), c.data.size()), c.on) << ::testing::PrintToString(c.data);
  }
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  // A new store is built for each call over the same folders, so a read back shows what was stored
  // on disk, not what one object held.
  SettingsStore store() const {
    return SettingsStore({dir_.file("config/Corvadel"), dir_.file("state")});
  }
  // The value as the daemon finds it in its persistent registry.
  std::optional<platform::StoredValue> daemon_value() const {
    std::unique_ptr<platform::Registry> registry;
    std::unique_ptr<platform::RegistryKey> key;
    // Gives no value when the registry, the key or the value is missing, so a test can tell "never
    // written" from a stored 0.
    if (!nt_success(platform::Registry::create(platform::registry_folder(dir_.file("state")), &registry)) ||
        !nt_success(registry->open_key(kParametersKey, &key))) {
      return std::nullopt;
    }
    platform::StoredValue value;
    if (!nt_success(key->read_value("Disable_AutoMount", &value))) return std::nullopt;
    return value;
  }

  corv::testing::TempDir dir_;
};

TEST_F(SettingsStoreTest, MissingStoresReadAsOnAndAreNotMade) {
  EXPECT_TRUE(store().read_automount());
  EXPECT_TRUE(store().read_autoverify());
  // Reading with no stores gives on and creates no folder.
  EXPECT_FALSE(exists(dir_.file("state")));
  EXPECT_FALSE(exists(dir_.file("config")));
}

TEST_F(SettingsStoreTest, AutomountIsStoredInTheDaemonsParametersKey) {
  ASSERT_TRUE(store().write_automount(false));
  EXPECT_FALSE(store().read_automount());
  std::optional<platform::StoredValue> value = daemon_value();
  ASSERT_TRUE(value);
  // false is stored as REG_DWORD 0 and true as 1, both little-endian.
  EXPECT_EQ(value->type, platform::REG_DWORD);
  EXPECT_EQ(value->data, (std::vector<uint8_t>{0, 0, 0, 0}));

  ASSERT_TRUE(store().write_automount(true));
  EXPECT_TRUE(store().read_automount());
  EXPECT_EQ(daemon_value()->data, (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST_F(SettingsStoreTest, AutomountKeepsTheDaemonsOtherValues) {
  std::unique_ptr<platform::Registry> registry;
  ASSERT_EQ(platform::Registry::create(platform::registry_folder(dir_.file("state")), &registry), STATUS_SUCCESS);
  ASSERT_EQ(registry->create_key_path(kParametersKey), STATUS_SUCCESS);
  std::unique_ptr<platform::RegistryKey> key;
  ASSERT_EQ(registry->open_key(kParametersKey, &key), STATUS_SUCCESS);
  const std::vector<uint8_t> record = {0, 0, 0, 0};
  // A binary value set beforehand under the same key must survive the write.
  ASSERT_EQ(key->set_value("0", platform::REG_BINARY, record), STATUS_SUCCESS);

  ASSERT_TRUE(store().write_automount(false));
  platform::StoredValue kept;
  ASSERT_EQ(key->read_value("0", &kept), STATUS_SUCCESS);
  EXPECT_EQ(kept.data, record);
}

TEST_F(SettingsStoreTest, AutoverifyIsStoredInTheUsersStore) {
  ASSERT_TRUE(store().write_autoverify(false));
  EXPECT_FALSE(store().read_autoverify());
  // Writing autoverify leaves automount unset, so automount still reads on.
  EXPECT_TRUE(store().read_automount()) << "the options are apart";
  EXPECT_TRUE(exists(dir_.file("config/Corvadel")));
  ASSERT_TRUE(store().write_autoverify(true));
  EXPECT_TRUE(store().read_autoverify());
}

TEST_F(SettingsStoreTest, TogglesStoreTheNegationStartingFromMissing) {
  // A toggle reads the option and writes its negation. A missing value reads as on, so the first
  // toggle stores 0.
  ASSERT_TRUE(toggle_automount(store()));
  EXPECT_FALSE(store().read_automount()) << "a missing value is on, so the first click stores 0";
  EXPECT_EQ(daemon_value()->data, (std::vector<uint8_t>{0, 0, 0, 0}));
  ASSERT_TRUE(toggle_automount(store()));
  EXPECT_TRUE(store().read_automount());

  ASSERT_TRUE(toggle_autoverify(store()));
  EXPECT_FALSE(store().read_autoverify());
  ASSERT_TRUE(toggle_autoverify(store()));
  EXPECT_TRUE(store().read_autoverify());
}

TEST_F(SettingsStoreTest, UnreadableValuesReadAsOn) {
  ASSERT_TRUE(store().write_autoverify(false));
  // A value file that is not well formed.
  ASSERT_TRUE(corv::testing::write_file(dir_.file("config/Corvadel/v.Disable_AutoVerify"), {1, 2, 3}));
  EXPECT_TRUE(store().read_autoverify());
}

TEST_F(SettingsStoreTest, WriteFailsWhereTheStoreCannotBeMade) {
  ASSERT_TRUE(corv::testing::write_file(dir_.file("plain"), {0}));
  // "plain" is a file, so neither store folder can be made: both writes fail and both reads still
  // give on.
  SettingsStore blocked({dir_.file("plain/Corvadel"), dir_.file("plain/state")});
  EXPECT_FALSE(blocked.write_autoverify(false));
  EXPECT_FALSE(blocked.write_automount(false));
  EXPECT_TRUE(blocked.read_autoverify());
  EXPECT_TRUE(blocked.read_automount());
}

TEST_F(SettingsStoreTest, EditorCommandRoundTripsAsText) {
  EXPECT_FALSE(store().read_editor_command());
  // The command is stored as text, and non-ASCII characters survive the round trip.
  ASSERT_TRUE(store().write_editor_command("\"/opt/Grüne Werkzeuge/editor\" %1"));
  EXPECT_EQ(store().read_editor_command(), "\"/opt/Grüne Werkzeuge/editor\" %1");
  // A DWORD under that name is no command.
  ASSERT_TRUE(store().write_autoverify(false));
  std::unique_ptr<platform::FileHive> hive;
  std::unique_ptr<platform::HiveKey> key;
  ASSERT_EQ(platform::FileHive::create(dir_.file("config/Corvadel"), &hive), STATUS_SUCCESS);
  ASSERT_EQ(hive->open_root(&key), STATUS_SUCCESS);
  const uint8_t dword[4] = {1, 0, 0, 0};
  // The DWORD is written straight into the hive's root under the command's value name. The store
  // then reads no command.
  ASSERT_EQ(key->write_value(kEditorCommandValue, platform::REG_DWORD, dword), STATUS_SUCCESS);
  EXPECT_FALSE(store().read_editor_command());
}

// An absolute XDG_CONFIG_HOME gives the user folder as that folder plus the application's folder
// name, and the state variable is used as it stands. A relative XDG_CONFIG_HOME is ignored in
// favour of a path ending in "/.config". The environment belongs to the whole process, so the old
// values are saved first.
TEST(SettingsLocations, FollowTheXdgFoldersAndTheDaemonsStateDirectory) {
  corv::testing::TempDir dir;
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  const char* saved_state = std::getenv("ONDREL_STATE_DIR");
  const std::string old_config = saved_config ? saved_config : "";
  const std::string old_state = saved_state ? saved_state : "";
  ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  ::setenv("ONDREL_STATE_DIR", dir.file("state").c_str(), 1);
  const SettingsLocations where = default_settings_locations();
  EXPECT_EQ(where.user_settings_folder, dir.path() + "/Corvadel");
  EXPECT_EQ(where.daemon_state_directory, dir.file("state"));
  ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_NE(default_settings_locations().user_settings_folder, "relative/ignored/Corvadel");
  EXPECT_TRUE(default_settings_locations().user_settings_folder.ends_with("/.config/Corvadel"));
  // Each variable is restored, or unset if it was unset before, so later tests in the same process
  // see the environment unchanged.
  if (saved_config) ::setenv("XDG_CONFIG_HOME", old_config.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
  if (saved_state) ::setenv("ONDREL_STATE_DIR", old_state.c_str(), 1); else ::unsetenv("ONDREL_STATE_DIR");
}

}  // namespace
}  // namespace corv::app
