#pragma once
// BusContext: the extension of the virtual SCSI bus device, and the
// operations on the bus's drives that the control protocol and the
// persistence code use.
//
// Invariants:
// - `lock` (the bus lock) guards `drives`, `slots` and every drive's present
//   and reported-missing flags. It is never held while calling into the
//   platform's Plug and Play manager, and never together with a drive lock.
// - A drive sits in `drives` (creation order) from its creation until it is
//   removed or unlinked; `slots[s]` is the drive whose SCSI target id is s. A
//   slot holding a drive that is no longer present may be taken by a new drive
//   before the old one is removed; the old one then leaves the slot, the device
//   map and the saved values to the new one.
// - Drive identifiers are unique among the drives in `drives` that are not
//   surprise-remove pending.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/core/bus/drive_record.h"
#include "driver/core/bus/driver_globals.h"
#include "driver/core/bus/ondrel_extension.h"
#include "driver/core/bus/pnp_state.h"
#include "driver/core/bus/removal_guard.h"
#include "driver/platform/io/device.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

inline constexpr uint32_t kSlotCount = 16;  // SCSI target ids 0..15

struct BusContext : OndrelExtension {
  explicit BusContext(DriverGlobals& driver_globals) : OndrelExtension(extension_kind::kBus, driver_globals) {}

  corv::platform::Device* self = nullptr;
  corv::platform::DeviceRef physical;  // handed to AddDevice
  corv::platform::DeviceRef lower;     // the device the bus is attached to

  RemovalGuard guard;
  std::atomic<PnpState> pnp_state{PnpState::kNotStarted};
  std::atomic<PnpState> previous_pnp_state{PnpState::kNotStarted};
  std::atomic<uint32_t> system_power{corv::platform::system_power::kWorking};
  std::atomic<uint32_t> device_power{corv::platform::device_power::kD3};
  std::atomic<bool> held{false};  // held for a power-down

  uint32_t port_number = 0;       // n of "\Device\ScsiPort<n>"
  uint32_t scsi_link_number = 0;  // m of "\??\Scsi<m>:"
  std::string link_name;          // "\DosDevices\ondrel"
  std::atomic<int32_t> open_count{0};
  corv::platform::DeviceRef control_device;  // "\Device\ondrel0", when made

  // --- guarded by `lock` ---
  std::mutex lock;
  std::vector<DriveRef> drives;
  std::array<DriveRef, kSlotCount> slots{};
};

// The extension of the control device "\Device\ondrel0": every request on it
// that it does not refuse is handled on `bus`.
struct ControlDeviceExtension : OndrelExtension {
  explicit ControlDeviceExtension(DriverGlobals& driver_globals)
      : OndrelExtension(extension_kind::kBus, driver_globals) {
    control_device = true;
  }
  BusContext* bus = nullptr;
  std::weak_ptr<corv::platform::Device> bus_device;
};

// --- Lookups (each takes the bus lock for its own run) ---

// The present drive with this identifier, or null.
DriveRef find_present_drive(BusContext& bus, uint32_t drive_id);
// The present drive in `slot`, or null (also for slot >= 16).
DriveRef find_present_drive_in_slot(BusContext& bus, uint32_t slot);
// Identifiers of the present drives in creation order.
std::vector<uint32_t> present_drive_ids(BusContext& bus);
uint32_t count_present_drives(BusContext& bus);

// --- Drive creation and removal ---

// Creates a drive with `drive_id` in the first slot that is empty or holds a
// drive no longer present, writes its device map keys and an empty drive
// record, and asks the platform for the bus relations.
// STATUS_INVALID_PARAMETER when a drive with that identifier exists (and is
// not surprise-remove pending); STATUS_INSUFFICIENT_RESOURCES when no slot is
// free. *created (optional) receives the drive.
NTSTATUS create_drive(BusContext& bus, uint32_t drive_id, DriveRef* created = nullptr);
// The same in the given slot, without writing a drive record (the restore at
// start keeps the saved one). STATUS_INVALID_PARAMETER also when `slot` holds
// a present drive; STATUS_INSUFFICIENT_RESOURCES when slot >= 16.
NTSTATUS create_drive_in_slot(BusContext& bus, uint32_t drive_id, uint32_t slot, DriveRef* created = nullptr);
// Clears the present flag of the drive with this identifier and asks for the
// bus relations; the platform then removes the drive. STATUS_NO_SUCH_DEVICE
// when there is none.
NTSTATUS mark_drive_absent(BusContext& bus, uint32_t drive_id);

// Asks the platform to query the bus relations again (after drives were
// created or marked absent, and for a rescan).
void request_bus_relations(BusContext& bus);

// The bus a device of this driver stands for: the bus itself, or the bus of
// the control device; null for a drive device (or a control device whose bus
// is gone).
BusContext* bus_of_device(corv::platform::Device& device);

}  // namespace ondrel
