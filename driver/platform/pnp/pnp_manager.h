#pragma once
// The Plug and Play manager stand-in. It keeps a tree of device nodes (each a
// physical device and the stack built on it) and drives it with the same
// requests the platform sends:
//
//   add_root_device    a root-enumerated physical device, the driver's
//                      AddDevice on it, start, then a query of its bus relations
//   invalidate_relations (from a bus driver) queues a new query of the bus
//                      relations; the answer is compared with the node's
//                      children: a new device has its ids, texts and
//                      capabilities queried, gets the AddDevice of the first
//                      registered function driver whose ids match (or runs raw
//                      when it says raw_device_ok) and is started; a child
//                      missing from the answer gets surprise removal, then
//                      remove (children of children first)
//   remove_root_device query remove to the whole tree, then remove, children
//                      first (when one refuses, every stack queried so far,
//                      the refusing one included, gets cancel remove)
//   surprise_remove_root_device  surprise removal, then remove
//
// Every request starts with STATUS_NOT_SUPPORTED and goes to the top of the
// node's stack. Relations queries run on the manager's own thread, one at a
// time, like all other tree changes (which run in the caller's thread under the
// same lock).
//
// Thread safety: safe for concurrent use, but not from inside a dispatch
// routine that the manager itself is calling (the tree lock is held then),
// except invalidate_relations, which only queues.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/platform/io/device.h"
#include "driver/platform/pnp/device_capabilities.h"

namespace corv::platform {

class Kernel;

// What the manager learnt about a device when it found it.
struct DeviceNodeInfo {
  DeviceRef physical;
  std::string device_id;
  std::string instance_id;
  std::vector<std::string> hardware_ids;
  std::vector<std::string> compatible_ids;
  std::string description;
  std::string location;
  DeviceCapabilities capabilities;
  bool has_function_driver = false;
  bool started = false;
};

class PnpManager {
 public:
  explicit PnpManager(Kernel& kernel);
  ~PnpManager();

  // Function drivers: a new device whose hardware or compatible ids hold one of
  // `ids` (compared without case) is given to `driver`'s AddDevice.
  void register_function_driver(DriverObject& driver, std::vector<std::string> ids);

  // Root-enumerates a device for `driver`; `name` becomes the root device id
  // "Root\<name>". *physical receives the new physical device. Returns the
  // status of AddDevice or of the start.
  NTSTATUS add_root_device(DriverObject& driver, std::string_view name, DeviceRef* physical);
  NTSTATUS remove_root_device(Device& physical);
  void surprise_remove_root_device(Device& physical);

  void invalidate_relations(Device& physical, RelationType type);
  // Waits until every queued relations query has been answered.
  void wait_until_idle();

  // The children found below `physical` (empty when it has no node).
  std::vector<DeviceNodeInfo> children_of(Device& physical) const;

  // Ends the manager's thread; queued queries are dropped. Called by the
  // kernel's teardown; may be called earlier.
  void stop();

  DriverObject& root_driver() { return root_driver_; }

  struct Node;

 private:
  void run();
  void enumerate(Node& node);
  void start_child(Node& node);
  void remove_tree(Node& node, bool surprise);
  NTSTATUS query_remove_tree(Node& node, std::vector<Node*>* queried);
  Node* find_node(Node& from, const Device* physical) const;
  std::unique_ptr<Node> detach_root_node(const Device* physical);

  DriverObject root_driver_;  // the platform's root bus: owns root-enumerated physical devices

  mutable std::mutex tree_mutex_;
  std::unique_ptr<Node> root_;
  std::vector<std::pair<DriverObject*, std::vector<std::string>>> function_drivers_;

  std::mutex queue_mutex_;
  std::condition_variable queue_cv_;
  std::deque<std::weak_ptr<Device>> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace corv::platform
