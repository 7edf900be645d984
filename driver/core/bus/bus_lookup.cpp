// Lookups of the bus's drives, each under the bus lock.
#include <mutex>

#include "driver/core/bus/bus_context.h"
#include "driver/platform/kernel.h"
#include "driver/platform/pnp/pnp_manager.h"

namespace ondrel {

// Scans the list rather than the slot table, so a present drive is found by id whatever slot it
// holds. With no match the result is an empty ref.
DriveRef find_present_drive(BusContext& bus, uint32_t drive_id) {
  std::lock_guard<std::mutex> guard(bus.lock);
  for (const DriveRef& drive : bus.drives) {
    if (drive->present && drive->drive_id() == drive_id) return drive;
  }
  return nullptr;
}

DriveRef find_present_drive_in_slot(BusContext& bus, uint32_t slot) {
  // Checked before locking: a slot at or past kSlotCount has no entry in bus.slots.
  if (slot >= kSlotCount) return nullptr;
  std::lock_guard<std::mutex> guard(bus.lock);
  const DriveRef& drive = bus.slots[slot];
  // An empty slot and a drive marked absent both give nullptr.
  return drive && drive->present ? drive : nullptr;
}

std::vector<uint32_t> present_drive_ids(BusContext& bus) {
  std::lock_guard<std::mutex> guard(bus.lock);
  std::vector<uint32_t> ids;
  for (const DriveRef& drive : bus.drives) {
    if (drive->present) ids.push_back(drive->drive_id());
  }
  return ids;
}

// Counts over the slot table, unlike present_drive_ids, which walks the list. A present drive in
// the list counts only if it still holds its slot.
uint32_t count_present_drives(BusContext& bus) {
  std::lock_guard<std::mutex> guard(bus.lock);
  uint32_t count = 0;
  for (const DriveRef& drive : bus.slots) {
    if (drive && drive->present) ++count;
  }
  return count;
}

void request_bus_relations(BusContext& bus) {
  // Without a physical device nothing is asked. Otherwise the Plug and Play manager is told that
  // the bus relations changed.
  if (bus.physical) bus.driver->kernel->pnp().invalidate_relations(*bus.physical, corv::platform::RelationType::kBus);
}

BusContext* bus_of_device(corv::platform::Device& device) {
  auto* extension = dynamic_cast<OndrelExtension*>(device.extension());
  // The control device's extension also has kind kBus and is told apart by control_device.
  if (extension == nullptr || extension->kind != extension_kind::kBus) return nullptr;
  if (!extension->control_device) return static_cast<BusContext*>(extension);
  auto* control = static_cast<ControlDeviceExtension*>(extension);
  // The control device reaches the bus only while its weak bus_device still refers to a live
  // device.
  return control->bus_device.expired() ? nullptr : control->bus;
}

}  // namespace ondrel
