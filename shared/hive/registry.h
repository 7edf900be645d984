#pragma once
// The registry: the key and value calls drivers make (open and create key,
// query, set, delete and enumerate values, enumerate subkeys, delete key),
// with the platform's status codes and answer layouts.
//
// Key paths begin with "\Registry". Everything below
// "\Registry\Machine\Hardware" is the volatile hive (in memory, like the
// platform's hardware tree that holds the SCSI device map); everything else is
// the persistent hive on disk (file_hive.h). A key is closed by destroying its
// RegistryKey.
//
// Status codes:
//   STATUS_OBJECT_NAME_INVALID    a path or name refused (registry_names.h)
//   STATUS_OBJECT_NAME_NOT_FOUND  no such key or value; create_key also when
//                                 the parent of the new key is missing
//   STATUS_BUFFER_TOO_SMALL / STATUS_BUFFER_OVERFLOW  see value_information.h
//   STATUS_NO_MORE_ENTRIES        enumeration index past the end
//   STATUS_KEY_DELETED            the key was deleted while open
//   STATUS_CANNOT_DELETE          deleting a key with subkeys or a hive's root
//   STATUS_REGISTRY_CORRUPT       a value file on disk that is not well formed
//
// Thread safety: safe for concurrent use; the persistent hive may also be
// shared with other processes.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "shared/hive/hive.h"
#include "shared/hive/memory_hive.h"
#include "shared/hive/registry_types.h"
#include "shared/records/ntstatus.h"

namespace corv::platform {

class RegistryKey {
 public:
  RegistryKey(std::string path, std::unique_ptr<HiveKey> key) : path_(std::move(path)), key_(std::move(key)) {}

  const std::string& path() const { return path_; }

  // ZwQueryValueKey: the value in layout `cls` into `buffer`; *result_length
  // receives the bytes the whole answer needs.
  NTSTATUS query_value(std::string_view name, KeyValueInformationClass cls, std::span<uint8_t> buffer,
                       uint32_t* result_length);
  // ZwSetValueKey.
  NTSTATUS set_value(std::string_view name, uint32_t type, std::span<const uint8_t> data);
  // ZwDeleteValueKey.
  NTSTATUS delete_value(std::string_view name);
  // ZwEnumerateValueKey / ZwEnumerateKey: entry `index` in layout `cls`.
  NTSTATUS enumerate_value(uint32_t index, KeyValueInformationClass cls, std::span<uint8_t> buffer,
                           uint32_t* result_length);
  NTSTATUS enumerate_key(uint32_t index, KeyInformationClass cls, std::span<uint8_t> buffer,
                         uint32_t* result_length);
  // ZwDeleteKey: deletes this key and its values; the handle stays open and
  // answers STATUS_KEY_DELETED from then on.
  NTSTATUS delete_key();

  // The value as such (not in a platform layout), for code that only needs
  // its type and bytes.
  NTSTATUS read_value(std::string_view name, StoredValue* value);

 private:
  std::string path_;
  std::unique_ptr<HiveKey> key_;
};

class Registry {
 public:
  // The persistent hive lives in `folder` (made when missing).
  static NTSTATUS create(const std::string& folder, std::unique_ptr<Registry>* registry);
  ~Registry();

  // ZwOpenKey.
  NTSTATUS open_key(std::string_view path, std::unique_ptr<RegistryKey>* key);
  // ZwCreateKey: opens the key, or creates it when its parent exists.
  // *disposition (optional) receives REG_CREATED_NEW_KEY or
  // REG_OPENED_EXISTING_KEY. `options` is REG_OPTION_VOLATILE or
  // REG_OPTION_NON_VOLATILE; the hive is decided by the path.
  NTSTATUS create_key(std::string_view path, uint32_t options, std::unique_ptr<RegistryKey>* key,
                      uint32_t* disposition = nullptr);
  // Creates the key and every missing key above it (for setting up the keys
  // the platform itself provides, such as a driver's service key).
  NTSTATUS create_key_path(std::string_view path);
  // RtlDeleteRegistryValue with an absolute path.
  NTSTATUS delete_value(std::string_view key_path, std::string_view name);

  // The volatile hive as text (see MemoryHive::dump).
  std::string dump_volatile() const;

 private:
  Registry() = default;
  // Opens the key at `path`, creating the missing last key (`create`) or every
  // missing key (`create_all`).
  NTSTATUS walk(std::string_view path, bool create, bool create_all, std::unique_ptr<RegistryKey>* key,
                bool* created);

  std::unique_ptr<Hive> persistent_;
  std::unique_ptr<MemoryHive> volatile_;
};

}  // namespace corv::platform
