/*
 * Gives registry paths to two hives: paths under \Registry\Machine\Hardware go to the volatile
 * hive, everything else to the persistent one rooted at \Registry. walk splits the path, opens the
 * chosen hive's root and opens one subkey per remaining component, creating them as asked.
 * RegistryKey wraps the reached HiveKey, checks value names before forwarding, and formats results
 * through the value and key information writers.
 */
#include "shared/hive/registry.h"

#include <vector>

#include "shared/hive/file_hive.h"
#include "shared/hive/registry_names.h"
#include "shared/hive/value_information.h"

namespace corv::platform {
namespace {

constexpr std::string_view kVolatileRootPath = "\\Registry\\Machine\\Hardware";

// Number of leading path components ("Registry", "Machine", "Hardware") that
// name the volatile hive's root, or 0 when the path is in the persistent hive.
std::size_t volatile_prefix(const std::vector<std::string>& components) {
  // The first component is not compared; the second and third are compared without regard to case.
  if (components.size() >= 3 && names_equal(components[1], "Machine") && names_equal(components[2], "Hardware")) {
    return 3;
  }
  return 0;
}

}  // namespace

// *result_length is zeroed first, so it reads 0 on every early failure.
NTSTATUS RegistryKey::query_value(std::string_view name, KeyValueInformationClass cls, std::span<uint8_t> buffer,
                                  uint32_t* result_length) {
  *result_length = 0;
  if (!is_valid_value_name(name)) return STATUS_OBJECT_NAME_INVALID;
  StoredValue value;
  NTSTATUS status = key_->read_value(name, &value);
  if (!nt_success(status)) return status;
  return write_value_information(cls, value.name, value.type, value.data, buffer, result_length);
}

NTSTATUS RegistryKey::set_value(std::string_view name, uint32_t type, std::span<const uint8_t> data) {
  if (!is_valid_value_name(name)) return STATUS_OBJECT_NAME_INVALID;
  return key_->write_value(name, type, data);
}

NTSTATUS RegistryKey::delete_value(std::string_view name) {
  if (!is_valid_value_name(name)) return STATUS_OBJECT_NAME_INVALID;
  return key_->remove_value(name);
}

NTSTATUS RegistryKey::read_value(std::string_view name, StoredValue* value) {
  if (!is_valid_value_name(name)) return STATUS_OBJECT_NAME_INVALID;
  return key_->read_value(name, value);
}

NTSTATUS RegistryKey::enumerate_value(uint32_t index, KeyValueInformationClass cls, std::span<uint8_t> buffer,
                                      uint32_t* result_length) {
  *result_length = 0;
  // The names are listed again on each call, so an index counts into the order at the time of that
  // call.
  std::vector<std::string> names;
  NTSTATUS status = key_->value_names(&names);
  if (!nt_success(status)) return status;
  if (index >= names.size()) return STATUS_NO_MORE_ENTRIES;
  StoredValue value;
  status = key_->read_value(names[index], &value);
  // Removed by someone else since the listing: the index now names nothing.
  if (status == STATUS_OBJECT_NAME_NOT_FOUND) return STATUS_NO_MORE_ENTRIES;
  if (!nt_success(status)) return status;
  return write_value_information(cls, value.name, value.type, value.data, buffer, result_length);
}

NTSTATUS RegistryKey::enumerate_key(uint32_t index, KeyInformationClass cls, std::span<uint8_t> buffer,
                                    uint32_t* result_length) {
  *result_length = 0;
  std::vector<SubkeyEntry> subkeys;
  NTSTATUS status = key_->subkeys(&subkeys);
  if (!nt_success(status)) return status;
  if (index >= subkeys.size()) return STATUS_NO_MORE_ENTRIES;
  // The entry comes from the listing itself, so no second lookup is needed and no race with a
  // removal arises.
  return write_key_information(cls, subkeys[index].name, subkeys[index].last_write_time, buffer, result_length);
}

NTSTATUS RegistryKey::delete_key() { return key_->delete_key(); }

NTSTATUS Registry::create(const std::string& folder, std::unique_ptr<Registry>* registry) {
  std::unique_ptr<FileHive> persistent;
  NTSTATUS status = FileHive::create(folder, &persistent);
  if (!nt_success(status)) return status;
  // Both hives live as long as the Registry; only the persistent one can fail to open.
  std::unique_ptr<Registry> made(new Registry());
  made->persistent_ = std::move(persistent);
  made->volatile_ = std::make_unique<MemoryHive>();
  *registry = std::move(made);
  return STATUS_SUCCESS;
}

Registry::~Registry() = default;

// create opens or makes only the last component, create_all makes every missing one; *created
// reports only the last. For "\Registry\Machine\Hardware\DeviceMap\Scsi", components 3 and 4 are
// opened in the volatile hive.
NTSTATUS Registry::walk(std::string_view path, bool create, bool create_all, std::unique_ptr<RegistryKey>* key,
                        bool* created) {
  if (created != nullptr) *created = false;
  std::vector<std::string> components;
  NTSTATUS status = split_key_path(path, &components);
  if (!nt_success(status)) return status;
  std::size_t first = volatile_prefix(components);
  Hive& hive = first != 0 ? static_cast<Hive&>(*volatile_) : *persistent_;
  // Skipping "Registry" means the path "\Registry" alone opens the persistent hive's root.
  if (first == 0) first = 1;  // the persistent hive's root is "\Registry"
  std::unique_ptr<HiveKey> at;
  status = hive.open_root(&at);
  if (!nt_success(status)) return status;
  for (std::size_t i = first; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    std::unique_ptr<HiveKey> next;
    bool made = false;
    // Failure to open any middle component ends the walk with its status, so without create_all a
    // missing parent gives not-found.
    status = at->open_subkey(components[i], create_all || (create && last), &next, &made);
    if (!nt_success(status)) return status;
    if (last && created != nullptr) *created = made;
    at = std::move(next);
  }
  *key = std::make_unique<RegistryKey>(std::string(path), std::move(at));
  return STATUS_SUCCESS;
}

NTSTATUS Registry::open_key(std::string_view path, std::unique_ptr<RegistryKey>* key) {
  return walk(path, false, false, key, nullptr);
}

// The options argument is not used.
NTSTATUS Registry::create_key(std::string_view path, uint32_t /*options*/, std::unique_ptr<RegistryKey>* key,
                              uint32_t* disposition) {
  bool created = false;
  NTSTATUS status = walk(path, true, false, key, &created);
  if (nt_success(status) && disposition != nullptr) {
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  return status;
}

// Makes every missing key along the path and drops the handle; only the status is returned.
NTSTATUS Registry::create_key_path(std::string_view path) {
  std::unique_ptr<RegistryKey> key;
  return walk(path, true, true, &key, nullptr);
}

NTSTATUS Registry::delete_value(std::string_view key_path, std::string_view name) {
  std::unique_ptr<RegistryKey> key;
  NTSTATUS status = open_key(key_path, &key);
  if (!nt_success(status)) return status;
  return key->delete_value(name);
}

// Output paths start with the volatile root's full name.
std::string Registry::dump_volatile() const { return volatile_->dump(std::string(kVolatileRootPath)); }

}  // namespace corv::platform
