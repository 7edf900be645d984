#include "driver/core/bus/drive_lifecycle.h"

#include <algorithm>

#include "driver/core/persist/persistence.h"
#include "driver/core/queue/request_queue.h"

namespace ondrel {
namespace {

void erase_from_list(BusContext& bus, const DriveRecord& drive) {
  std::erase_if(bus.drives, [&](const DriveRef& each) { return each.get() == &drive; });
}

}  // namespace

DriveRef drive_ref(DriveRecord& drive) { return DriveRef(drive.self->ref(), &drive); }

void unlink_drive_locked(BusContext& bus, DriveRecord& drive) {
  erase_from_list(bus, drive);
  const uint32_t slot = drive.slot();
  if (slot < kSlotCount && bus.slots[slot].get() == &drive) bus.slots[slot].reset();
  drive.parent.store(nullptr);
  drive.reported_missing = true;
}

void take_drive_out_of_bus_locked(BusContext& bus, DriveRecord& drive) {
  erase_from_list(bus, drive);
  const uint32_t slot = drive.slot();
  if (slot < kSlotCount && bus.slots[slot].get() == &drive) {
    // Deleted while the slot is still ours, so that a drive taking the slot
    // next cannot lose the keys and record it writes.
    delete_target_keys(drive);
    bus.slots[slot].reset();
  }
}

void free_drive(DriveRecord& drive) {
  DriveRef keep = drive_ref(drive);
  cancel_drive_requests(drive);
  set_drive_image(drive.drive, nullptr);
  corv::platform::delete_device(*drive.self);
}

}  // namespace ondrel
