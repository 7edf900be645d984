/*
 * Implements the volatile hive as a tree of Nodes in memory, each holding its subkeys and values
 * in maps keyed by folded name, so map order is enumeration order. Every key handle and the hive
 * share one State, and its mutex is held for each operation on any key. Handles hold their Node
 * through a shared pointer, so a key deleted through one handle stays alive but marked deleted for
 * the others. dump walks the tree under the same lock and prints it as text.
 */
#include "shared/hive/memory_hive.h"

#include <chrono>
#include <map>
#include <mutex>

#include "shared/hive/registry_names.h"
#include "shared/hive/registry_text.h"

namespace corv::platform {
namespace {

// Parents own their children through the shared pointers in children; parent is a plain
// back-pointer, cleared when the key is deleted.
struct Node {
  std::string name;
  uint64_t last_write_time = 0;
  bool deleted = false;
  Node* parent = nullptr;
  std::map<std::string, std::shared_ptr<Node>> children;  // key: folded name
  std::map<std::string, StoredValue> values;              // key: folded name
};

// The current time in 100 ns units since 1601, matching the persistent hive's subkey times.
uint64_t now_filetime() {
  constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ull;
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return kSecondsFrom1601To1970 * 10000000ull +
         uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count()) / 100;
}

}  // namespace

struct MemoryHive::State {
  mutable std::mutex mutex;
  std::shared_ptr<Node> root = std::make_shared<Node>();
};

namespace {

class MemoryHiveKey : public HiveKey {
 public:
  MemoryHiveKey(std::shared_ptr<MemoryHive::State> state, std::shared_ptr<Node> node)
      : state_(std::move(state)), node_(std::move(node)) {}

  NTSTATUS read_value(std::string_view name, StoredValue* value) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (node_->deleted) return STATUS_KEY_DELETED;
    auto it = node_->values.find(fold_name(name));
    if (it == node_->values.end()) return STATUS_OBJECT_NAME_NOT_FOUND;
    *value = it->second;
    return STATUS_SUCCESS;
  }

  NTSTATUS write_value(std::string_view name, uint32_t type, std::span<const uint8_t> data) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (node_->deleted) return STATUS_KEY_DELETED;
    // try_emplace keeps an existing entry, so a value first written as "Foo" keeps that name when
    // later written as "FOO".
    auto [it, inserted] = node_->values.try_emplace(fold_name(name));
    if (inserted) it->second.name = std::string(name);
    it->second.type = type;
    it->second.data.assign(data.begin(), data.end());
    // Writing or removing a value updates this key's last write time, which its parent's subkeys()
    // reports.
    node_->last_write_time = now_filetime();
    return STATUS_SUCCESS;
  }

  NTSTATUS remove_value(std::string_view name) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (node_->deleted) return STATUS_KEY_DELETED;
    if (node_->values.erase(fold_name(name)) == 0) return STATUS_OBJECT_NAME_NOT_FOUND;
    node_->last_write_time = now_filetime();
    return STATUS_SUCCESS;
  }

  NTSTATUS value_names(std::vector<std::string>* names) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (node_->deleted) return STATUS_KEY_DELETED;
    names->clear();
    // Map order is folded-name order, so no sort is needed here.
    for (const auto& [folded, value] : node_->values) names->push_back(value.name);
    return STATUS_SUCCESS;
  }

  NTSTATUS subkeys(std::vector<SubkeyEntry>* subkeys) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (node_->deleted) return STATUS_KEY_DELETED;
    subkeys->clear();
    for (const auto& [folded, child] : node_->children) {
      subkeys->push_back(SubkeyEntry{child->name, child->last_write_time});
    }
    return STATUS_SUCCESS;
  }

  NTSTATUS open_subkey(std::string_view name, bool create, std::unique_ptr<HiveKey>* key, bool* created) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (created != nullptr) *created = false;
    if (node_->deleted) return STATUS_KEY_DELETED;
    std::string folded = fold_name(name);
    auto it = node_->children.find(folded);
    if (it == node_->children.end()) {
      if (!create) return STATUS_OBJECT_NAME_NOT_FOUND;
      auto child = std::make_shared<Node>();
      child->name = std::string(name);
      child->parent = node_.get();
      child->last_write_time = now_filetime();
      // The child's time starts at its creation.
      it = node_->children.emplace(folded, std::move(child)).first;
      if (created != nullptr) *created = true;
    }
    *key = std::make_unique<MemoryHiveKey>(state_, it->second);
    return STATUS_SUCCESS;
  }

  NTSTATUS delete_key() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (node_->deleted) return STATUS_KEY_DELETED;
    // The root has no parent, so it cannot be deleted; a key with subkeys cannot either.
    if (node_->parent == nullptr || !node_->children.empty()) return STATUS_CANNOT_DELETE;
    // Handles that still hold this node see deleted and answer STATUS_KEY_DELETED; erasing it from
    // the parent drops the tree's own reference.
    node_->deleted = true;
    node_->values.clear();
    Node* parent = node_->parent;
    node_->parent = nullptr;
    parent->children.erase(fold_name(node_->name));
    return STATUS_SUCCESS;
  }

 private:
  std::shared_ptr<MemoryHive::State> state_;
  std::shared_ptr<Node> node_;
};

// Prints each child's path and values and then recurses into it, so the root's own values are
// never printed.
void dump_node(const Node& node, const std::string& path, std::string* out) {
  for (const auto& [folded, child] : node.children) {
    std::string child_path = path + "\\" + child->name;
    *out += child_path + "\n";
    for (const auto& [value_folded, value] : child->values) {
      *out += "    \"" + value.name + "\" = " + describe_value(value.type, value.data) + "\n";
    }
    dump_node(*child, child_path, out);
  }
}

}  // namespace

MemoryHive::MemoryHive() : state_(std::make_shared<State>()) {}

MemoryHive::~MemoryHive() = default;

NTSTATUS MemoryHive::open_root(std::unique_ptr<HiveKey>* key) {
  *key = std::make_unique<MemoryHiveKey>(state_, state_->root);
  return STATUS_SUCCESS;
}

std::string MemoryHive::dump(const std::string& root_path) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::string out;
  dump_node(*state_->root, root_path, &out);
  return out;
}

}  // namespace corv::platform
