/*
 * Checks Registry and RegistryKey from the outside: the statuses of open, create and delete, the
 * refusal of names that are empty, contain '/' or NUL, or are "." or "..", the little-endian
 * layouts that the query and enumerate calls write into caller buffers, and what survives a
 * reopen. RegistryHives repeats each case under two base keys; the PersistentHive test shows that
 * the Hardware one does not survive a reopen. PersistentHive opens a new Registry on the same
 * folder for each call to open(), and it damages value files directly on disk. Each fixture gets a
 * fresh TempFolder, so no state carries over from one test to another.
 */
#include "shared/hive/registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "shared/hive/registry_text.h"
#include "shared/hive/value_information.h"
#include "shared/records/endian.h"
#include "tests/platform/temp_folder.h"

namespace corv::platform {
namespace {

// Runs every case against both hives: the base key lies on disk for one and
// in memory for the other.
class RegistryHives : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    ASSERT_EQ(Registry::create(folder_.path() + "/registry", &registry_), STATUS_SUCCESS);
    // create_key_path makes every missing level of the base key, unlike create_key, which the next
    // test shows refuses a missing parent.
    base_ = GetParam();
    ASSERT_EQ(registry_->create_key_path(base_), STATUS_SUCCESS);
  }
  // Uses EXPECT, so a failure lets the test go on with an empty pointer. Callers that dereference
  // the key depend on the create succeeding.
  std::unique_ptr<RegistryKey> create(const std::string& path) {
    std::unique_ptr<RegistryKey> key;
    EXPECT_EQ(registry_->create_key(path, REG_OPTION_NON_VOLATILE, &key), STATUS_SUCCESS) << path;
    return key;
  }

  testing::TempFolder folder_;
  std::unique_ptr<Registry> registry_;
  std::string base_;
};

// Each TEST_P runs twice, once for each of the two base paths.
INSTANTIATE_TEST_SUITE_P(Both, RegistryHives,
                         ::testing::Values("\\Registry\\Machine\\System\\CurrentControlSet\\Services\\ondrel",
                                           "\\Registry\\Machine\\Hardware\\DeviceMap\\Scsi"));

TEST_P(RegistryHives, OpenAndCreateStatuses) {
  std::unique_ptr<RegistryKey> key;
  // open_key never creates a key: a missing one gives not-found.
  EXPECT_EQ(registry_->open_key(base_ + "\\parameters", &key), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(registry_->create_key(base_ + "\\a\\b", 0, &key), STATUS_OBJECT_NAME_NOT_FOUND)
      << "a missing parent is not made";
  uint32_t disposition = 0;
  // The optional disposition out-parameter tells whether create_key made the key or found an
  // existing one.
  ASSERT_EQ(registry_->create_key(base_ + "\\Parameters", 0, &key, &disposition), STATUS_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(registry_->create_key(base_ + "\\PARAMETERS", 0, &key, &disposition), STATUS_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY) << "names compare without case";
  EXPECT_EQ(registry_->open_key(base_ + "\\parameters", &key), STATUS_SUCCESS);
}

TEST_P(RegistryHives, NamesThatCouldLeaveTheFolderAreRefused) {
  std::unique_ptr<RegistryKey> key = create(base_ + "\\k");
  ASSERT_TRUE(key);
  const uint8_t one = 1;
  // Key and value names map onto file system names, so names that would climb up, stay in place or
  // split a path are refused for both keys and values.
  for (const char* bad : {"..", ".", "a/b", "/"}) {
    std::unique_ptr<RegistryKey> other;
    EXPECT_EQ(registry_->create_key(base_ + "\\" + bad, 0, &other), STATUS_OBJECT_NAME_INVALID) << bad;
    EXPECT_EQ(key->set_value(bad, REG_BINARY, {&one, 1}), STATUS_OBJECT_NAME_INVALID) << bad;
  }
  // The explicit length of 3 keeps the embedded NUL in the string, so the name is "a", NUL, "b"
  // and not just "a".
  EXPECT_EQ(key->set_value(std::string("a\0b", 3), REG_BINARY, {&one, 1}), STATUS_OBJECT_NAME_INVALID);
  std::unique_ptr<RegistryKey> other;
  // The doubled backslash leaves an empty path component between the two separators.
  EXPECT_EQ(registry_->create_key(base_ + "\\\\x", 0, &other), STATUS_OBJECT_NAME_INVALID) << "empty key name";
  // A path that does not start with the \Registry root is rejected as invalid, not as not-found.
  EXPECT_EQ(registry_->open_key("\\Machine\\x", &other), STATUS_OBJECT_NAME_INVALID);
  // A backslash is fine inside a value name (the mount manager's "\DosDevices\E:").
  EXPECT_EQ(key->set_value("\\DosDevices\\E:", REG_BINARY, {&one, 1}), STATUS_SUCCESS);
}

TEST_P(RegistryHives, PartialInformationLayoutAndBufferStatuses) {
  std::unique_ptr<RegistryKey> key = create(base_ + "\\parameters");
  const std::vector<uint8_t> record = {1, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
  ASSERT_EQ(key->set_value("0", REG_BINARY, record), STATUS_SUCCESS);

  uint8_t buffer[64];
  std::memset(buffer, 0x5A, sizeof buffer);
  uint32_t needed = 0;
  ASSERT_EQ(key->query_value("0", KeyValueInformationClass::kPartial, buffer, &needed), STATUS_SUCCESS);
  // The kPartial answer is three uint32 fields, then the data. The fields are title index 0, type
  // 3 for REG_BINARY, and data length 9. So needed is 12 + 9 = 21.
  EXPECT_EQ(needed, 12u + record.size());
  const uint8_t expected[] = {0, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
  EXPECT_EQ(0, std::memcmp(buffer, expected, sizeof expected));
  EXPECT_EQ(buffer[sizeof expected], 0x5A) << "nothing written past the answer";

  // Too small for the fixed part: nothing written, the size needed reported.
  std::memset(buffer, 0x5A, sizeof buffer);
  // 11 bytes cannot hold the 12-byte header, so the call writes nothing but still reports all 21
  // bytes in needed.
  EXPECT_EQ(key->query_value("0", KeyValueInformationClass::kPartial, {buffer, 11}, &needed),
            STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(needed, 21u);
  EXPECT_EQ(buffer[0], 0x5A);
  // The fixed part fits, the data does not: header and what fits.
  EXPECT_EQ(key->query_value("0", KeyValueInformationClass::kPartial, {buffer, 14}, &needed),
            STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(needed, 21u);
  // With 14 bytes, the header still gives the full length 9. Only the first two data bytes, 1 and
  // 0, are copied, and byte 14 keeps its fill value.
  EXPECT_EQ(load_le32(buffer + 8), 9u);
  EXPECT_EQ(buffer[12], 1);
  EXPECT_EQ(buffer[14], 0x5A);

  // Querying a value name that was never set gives not-found.
  EXPECT_EQ(key->query_value("1", KeyValueInformationClass::kPartial, buffer, &needed), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_P(RegistryHives, TypedValuesRoundTripWithBasicAndFullLayouts) {
  std::unique_ptr<RegistryKey> key = create(base_ + "\\Target Id 0");
  ASSERT_EQ(key->set_value("Type", REG_SZ, reg_sz("CdRomPeripheral")), STATUS_SUCCESS);
  ASSERT_EQ(key->set_value("Disable_AutoMount", REG_DWORD, reg_dword(0)), STATUS_SUCCESS);
  ASSERT_EQ(key->set_value("Ids", REG_MULTI_SZ, reg_multi_sz({"SCSI\\CdRom", "SCSI\\RAW"})), STATUS_SUCCESS);

  StoredValue value;
  // The lookup by "ids" ignores case but returns the spelling that was stored.
  ASSERT_EQ(key->read_value("ids", &value), STATUS_SUCCESS);
  EXPECT_EQ(value.name, "Ids");
  EXPECT_EQ(value.type, REG_MULTI_SZ);
  EXPECT_EQ(texts_of(value.data), (std::vector<std::string>{"SCSI\\CdRom", "SCSI\\RAW"}));
  // The data is UTF-16. "SCSI\CdRom" is 10 characters plus a NUL, "SCSI\RAW" is 8 plus a NUL, and
  // one more NUL ends the list. That makes 21 units, or 42 bytes.
  EXPECT_EQ(value.data.size(), (10u + 1 + 8 + 1 + 1) * 2);

  uint8_t buffer[128];
  uint32_t needed = 0;
  // The kBasic value layout is title index, type, name length at offset 8, then the UTF-16 name
  // from offset 12. "Type" is 4 characters, which is 8 bytes, so needed is 12 + 8 = 20.
  ASSERT_EQ(key->query_value("Type", KeyValueInformationClass::kBasic, buffer, &needed), STATUS_SUCCESS);
  EXPECT_EQ(load_le32(buffer + 4), REG_SZ);
  EXPECT_EQ(load_le32(buffer + 8), 8u) << "name length in bytes of UTF-16";
  EXPECT_EQ(buffer[12], 'T');
  EXPECT_EQ(buffer[13], 0);
  EXPECT_EQ(needed, 20u);

  ASSERT_EQ(key->query_value("Disable_AutoMount", KeyValueInformationClass::kFull, buffer, &needed), STATUS_SUCCESS);
  const uint32_t name_length = 17 * 2;
  // kFull has a 20-byte header of title index, type, data offset, data length and name length,
  // followed by the name. The data starts at the next multiple of 4: 20 + 34 = 54, rounded up to
  // 56. So needed is 56 + 4 = 60.
  const uint32_t data_offset = (20 + name_length + 3) & ~3u;
  EXPECT_EQ(load_le32(buffer + 4), REG_DWORD);
  EXPECT_EQ(load_le32(buffer + 8), data_offset);
  EXPECT_EQ(load_le32(buffer + 12), 4u);
  EXPECT_EQ(load_le32(buffer + 16), name_length);
  EXPECT_EQ(needed, data_offset + 4);
  EXPECT_EQ(load_le32(buffer + data_offset), 0u);

  // Replacing keeps the first spelling of the name.
  ASSERT_EQ(key->set_value("TYPE", REG_SZ, reg_sz("x")), STATUS_SUCCESS);
  ASSERT_EQ(key->read_value("type", &value), STATUS_SUCCESS);
  EXPECT_EQ(value.name, "Type");
  EXPECT_EQ(texts_of(value.data), std::vector<std::string>{"x"});

  EXPECT_EQ(key->delete_value("type"), STATUS_SUCCESS);
  // A second delete of the same value reports not-found instead of succeeding again.
  EXPECT_EQ(key->delete_value("type"), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(key->read_value("Type", &value), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_P(RegistryHives, EnumerationOfValuesAndKeys) {
  std::unique_ptr<RegistryKey> key = create(base_ + "\\Scsi Port 0");
  ASSERT_EQ(key->set_value("b", REG_DWORD, reg_dword(2)), STATUS_SUCCESS);
  // "b" is written before "A", so getting 1 and then 2 back shows the listing is not in insertion
  // order.
  ASSERT_EQ(key->set_value("A", REG_DWORD, reg_dword(1)), STATUS_SUCCESS);
  create(base_ + "\\Scsi Port 0\\SCSI Bus 0");
  create(base_ + "\\Scsi Port 0\\Initiator Id 255");

  uint8_t buffer[128];
  uint32_t needed = 0;
  std::vector<uint32_t> data;
  for (uint32_t i = 0;; ++i) {
    NTSTATUS status = key->enumerate_value(i, KeyValueInformationClass::kPartial, buffer, &needed);
    if (status == STATUS_NO_MORE_ENTRIES) break;
    ASSERT_EQ(status, STATUS_SUCCESS);
    // In the kPartial layout, the DWORD data starts at offset 12.
    data.push_back(load_le32(buffer + 12));
  }
  EXPECT_EQ(data, (std::vector<uint32_t>{1, 2})) << "by name, without case";

  std::vector<std::string> names;
  for (uint32_t i = 0;; ++i) {
    NTSTATUS status = key->enumerate_key(i, KeyInformationClass::kBasic, buffer, &needed);
    if (status == STATUS_NO_MORE_ENTRIES) break;
    ASSERT_EQ(status, STATUS_SUCCESS);
    std::string name;
    // The kBasic key layout has the name length at offset 12 and the UTF-16 name from offset 16.
    // Taking every other byte keeps the ASCII characters. "Initiator Id 255" sorts before "SCSI
    // Bus 0".
    for (uint32_t at = 0; at < load_le32(buffer + 12); at += 2) name.push_back(char(buffer[16 + at]));
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Initiator Id 255", "SCSI Bus 0"}));
  // 15 bytes is below the fixed part of the kBasic key layout, so the call reports too small.
  EXPECT_EQ(key->enumerate_key(0, KeyInformationClass::kBasic, {buffer, 15}, &needed), STATUS_BUFFER_TOO_SMALL);
}

TEST_P(RegistryHives, DeletingKeys) {
  std::unique_ptr<RegistryKey> port = create(base_ + "\\Scsi Port 1");
  std::unique_ptr<RegistryKey> bus = create(base_ + "\\Scsi Port 1\\SCSI Bus 0");
  ASSERT_EQ(bus->set_value("x", REG_DWORD, reg_dword(1)), STATUS_SUCCESS);
  // A key that still has a subkey cannot be deleted. Values alone, as on the bus key, do not block
  // a delete.
  EXPECT_EQ(port->delete_key(), STATUS_CANNOT_DELETE) << "it has a subkey";

  std::unique_ptr<RegistryKey> same_bus;
  ASSERT_EQ(registry_->open_key(base_ + "\\Scsi Port 1\\SCSI Bus 0", &same_bus), STATUS_SUCCESS);
  // The delete goes through one handle, yet every open handle to that key, same_bus included, then
  // sees it as deleted.
  ASSERT_EQ(bus->delete_key(), STATUS_SUCCESS);
  // Both handles now see a deleted key.
  EXPECT_EQ(bus->set_value("y", REG_DWORD, reg_dword(1)), STATUS_KEY_DELETED);
  EXPECT_EQ(same_bus->set_value("y", REG_DWORD, reg_dword(1)), STATUS_KEY_DELETED);
  StoredValue value;
  EXPECT_EQ(same_bus->read_value("x", &value), STATUS_KEY_DELETED);
  EXPECT_EQ(bus->delete_key(), STATUS_KEY_DELETED);

  std::unique_ptr<RegistryKey> reopened;
  EXPECT_EQ(registry_->open_key(base_ + "\\Scsi Port 1\\SCSI Bus 0", &reopened), STATUS_OBJECT_NAME_NOT_FOUND);
  // The port key's only subkey is gone, so it can now be deleted.
  EXPECT_EQ(port->delete_key(), STATUS_SUCCESS);
  // Made again, the key starts empty.
  bus = create(base_ + "\\Scsi Port 1");
  EXPECT_EQ(bus->read_value("x", &value), STATUS_OBJECT_NAME_NOT_FOUND);

  std::unique_ptr<RegistryKey> root;
  ASSERT_EQ(registry_->open_key("\\Registry", &root), STATUS_SUCCESS);
  // The \Registry root cannot be deleted, even though it is open through a handle.
  EXPECT_EQ(root->delete_key(), STATUS_CANNOT_DELETE);
}

TEST_P(RegistryHives, DeleteValueByPath) {
  std::unique_ptr<RegistryKey> key = create(base_ + "\\parameters");
  ASSERT_EQ(key->set_value("1_Properties", REG_BINARY, reg_dword(5)), STATUS_SUCCESS);
  // Registry::delete_value finds the key by path and the value by name, with case ignored for
  // both.
  EXPECT_EQ(registry_->delete_value(base_ + "\\parameters", "1_properties"), STATUS_SUCCESS);
  EXPECT_EQ(registry_->delete_value(base_ + "\\parameters", "1_properties"), STATUS_OBJECT_NAME_NOT_FOUND);
  // A missing key gives the same not-found status as a missing value.
  EXPECT_EQ(registry_->delete_value(base_ + "\\nothing", "1"), STATUS_OBJECT_NAME_NOT_FOUND);
}

class PersistentHive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    // The state folder under the temp folder does not exist yet, so Registry::create has to make
    // the nested path itself.
    hive_folder_ = folder_.path() + "/state/registry";
  }
  // Each call gives a new Registry on the same folder. Nothing but the files links two calls.
  std::unique_ptr<Registry> open() {
    std::unique_ptr<Registry> registry;
    EXPECT_EQ(Registry::create(hive_folder_, &registry), STATUS_SUCCESS);
    return registry;
  }
  testing::TempFolder folder_;
  std::string hive_folder_;
};

TEST_F(PersistentHive, ValuesSurviveReopeningAndTheVolatileHiveDoesNot) {
  {
    // This first Registry is destroyed at the end of the block, before the second one opens.
    std::unique_ptr<Registry> registry = open();
    ASSERT_EQ(registry->create_key_path("\\Registry\\Machine\\System\\Services\\ondrel\\parameters"), STATUS_SUCCESS);
    ASSERT_EQ(registry->create_key_path("\\Registry\\Machine\\Hardware\\DeviceMap\\Scsi\\Scsi Port 0"),
              STATUS_SUCCESS);
    std::unique_ptr<RegistryKey> key;
    ASSERT_EQ(registry->open_key("\\Registry\\Machine\\System\\Services\\ondrel\\parameters", &key), STATUS_SUCCESS);
    ASSERT_EQ(key->set_value("0", REG_BINARY, std::vector<uint8_t>{0, 0, 0, 0}), STATUS_SUCCESS);
  }
  std::unique_ptr<Registry> registry = open();
  std::unique_ptr<RegistryKey> key;
  // Opened again with "Parameters" in a different case, to show that name lookup ignores case
  // after a reload as well.
  ASSERT_EQ(registry->open_key("\\Registry\\Machine\\System\\Services\\ondrel\\Parameters", &key), STATUS_SUCCESS);
  StoredValue value;
  ASSERT_EQ(key->read_value("0", &value), STATUS_SUCCESS);
  EXPECT_EQ(value.type, REG_BINARY);
  EXPECT_EQ(value.data, (std::vector<uint8_t>{0, 0, 0, 0}));
  // The Hardware key was created in the first session but is gone after the reopen, while the
  // System key persisted.
  EXPECT_EQ(registry->open_key("\\Registry\\Machine\\Hardware\\DeviceMap\\Scsi\\Scsi Port 0", &key),
            STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(PersistentHive, DamagedValueFilesAreReportedCorrupt) {
  std::unique_ptr<Registry> registry = open();
  ASSERT_EQ(registry->create_key_path("\\Registry\\K"), STATUS_SUCCESS);
  std::unique_ptr<RegistryKey> key;
  ASSERT_EQ(registry->open_key("\\Registry\\K", &key), STATUS_SUCCESS);
  ASSERT_EQ(key->set_value("v", REG_BINARY, std::vector<uint8_t>(10, 7)), STATUS_SUCCESS);
  // The on-disk path of value "v" under key "K", as the hive lays it out inside its folder.
  const std::string file = hive_folder_ + "/k.K/v.v";
  // Cut off, grown, wrong magic: each is found by the size or magic check.
  struct Damage {
    const char* what;
    off_t truncate_to;
    bool flip_magic;
  } damages[] = {{"cut in the data", 15, false}, {"cut in the header", 5, false}, {"grown", 30, false},
                 {"wrong magic", 22, true}};
  for (const Damage& damage : damages) {
    // Each round first writes a good 10-byte value again, so the damage from one round never
    // carries into the next.
    ASSERT_EQ(key->set_value("v", REG_BINARY, std::vector<uint8_t>(10, 7)), STATUS_SUCCESS);
    ASSERT_EQ(::truncate(file.c_str(), damage.truncate_to), 0);
    if (damage.flip_magic) {
      int fd = ::open(file.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      // Overwrites the first byte of the file with 'X'.
      ASSERT_EQ(::pwrite(fd, "X", 1, 0), 1);
      ::close(fd);
    }
    StoredValue value;
    EXPECT_EQ(key->read_value("v", &value), STATUS_REGISTRY_CORRUPT) << damage.what;
    uint8_t buffer[64];
    uint32_t needed;
    // Enumeration reports the damaged value as corrupt instead of skipping it.
    EXPECT_EQ(key->enumerate_value(0, KeyValueInformationClass::kPartial, buffer, &needed), STATUS_REGISTRY_CORRUPT)
        << damage.what;
  }
}

TEST(VolatileHive, DumpShowsKeysAndValuesAsText) {
  testing::TempFolder folder;
  std::unique_ptr<Registry> registry;
  ASSERT_EQ(Registry::create(folder.path() + "/registry", &registry), STATUS_SUCCESS);
  const std::string lun =
      "\\Registry\\Machine\\Hardware\\DeviceMap\\Scsi\\Scsi Port 0\\SCSI Bus 0\\Target Id 0\\Logical Unit Id 0";
  ASSERT_EQ(registry->create_key_path(lun), STATUS_SUCCESS);
  std::unique_ptr<RegistryKey> key;
  ASSERT_EQ(registry->open_key(lun, &key), STATUS_SUCCESS);
  ASSERT_EQ(key->set_value("Identifier", REG_SZ, reg_sz("QuorvaneVirtual DVD-ROM 1.0A")), STATUS_SUCCESS);
  ASSERT_EQ(key->set_value("InquiryData", REG_BINARY, std::vector<uint8_t>{0x05, 0x80}), STATUS_SUCCESS);
  // Only the in-memory hive is dumped as text, one line for each key path followed by its values.
  const std::string dump = registry->dump_volatile();
  EXPECT_NE(dump.find(lun + "\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"Identifier\" = REG_SZ \"QuorvaneVirtual DVD-ROM 1.0A\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"InquiryData\" = REG_BINARY 05 80"), std::string::npos) << dump;
}

}  // namespace
}  // namespace corv::platform
