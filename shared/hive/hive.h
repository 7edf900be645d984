#pragma once
// The storage behind the registry: a hive is a tree of keys, each holding
// typed values and subkeys. Two kinds exist: the persistent one (a folder tree
// on disk, file_hive.h) and the volatile one (in memory, memory_hive.h). The
// registry checks every name before it reaches a hive.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/records/ntstatus.h"

namespace corv::platform {

struct StoredValue {
  std::string name;  // as created
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

struct SubkeyEntry {
  std::string name;          // as created
  uint64_t last_write_time;  // 100 ns units since 1601
};

// An open key of a hive. Operations on a key that was deleted (through this
// handle or another one) answer STATUS_KEY_DELETED.
class HiveKey {
 public:
  virtual ~HiveKey() = default;
  // STATUS_OBJECT_NAME_NOT_FOUND when there is no such value.
  virtual NTSTATUS read_value(std::string_view name, StoredValue* value) = 0;
  // Replaces the value (keeping the case of an existing name) or adds it.
  virtual NTSTATUS write_value(std::string_view name, uint32_t type, std::span<const uint8_t> data) = 0;
  virtual NTSTATUS remove_value(std::string_view name) = 0;
  // Value names and subkeys in enumeration order (by name, case folded).
  virtual NTSTATUS value_names(std::vector<std::string>* names) = 0;
  virtual NTSTATUS subkeys(std::vector<SubkeyEntry>* subkeys) = 0;
  // Opens the direct subkey `name`; with `create`, makes it when missing and
  // tells through *created whether it did.
  virtual NTSTATUS open_subkey(std::string_view name, bool create, std::unique_ptr<HiveKey>* key,
                               bool* created) = 0;
  // Deletes this key with its values. STATUS_CANNOT_DELETE when it has subkeys
  // or is the hive's root.
  virtual NTSTATUS delete_key() = 0;
};

class Hive {
 public:
  virtual ~Hive() = default;
  virtual NTSTATUS open_root(std::unique_ptr<HiveKey>* key) = 0;
};

}  // namespace corv::platform
