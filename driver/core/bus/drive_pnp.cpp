// Plug and Play requests on a drive device. The drive is the bottom of its
// stack: it answers the identity queries itself and forwards the queries it
// cannot answer to the bus's stack.
#include <mutex>

#include "driver/core/bus/bus_routines.h"
#include "driver/core/bus/drive_identifiers.h"
#include "driver/core/bus/drive_lifecycle.h"
#include "driver/core/persist/persistence.h"
#include "driver/platform/io/power.h"

namespace ondrel {
namespace {

using corv::platform::DeviceRef;
using corv::platform::Request;
namespace pnp_minor = corv::platform::pnp_minor;

// Drive requests finish here, because the drive is the bottom of its stack and has no lower driver
// to pass them to.
NTSTATUS set_state(DriveRecord& drive, Request& request, PnpState state) {
  drive.pnp_state.store(state);
  return complete_with(request, corv::STATUS_SUCCESS);
}

// Saves the current state so that a later cancel can restore it; a second query before a cancel
// overwrites the saved state.
NTSTATUS enter_pending(DriveRecord& drive, Request& request, PnpState pending) {
  drive.previous_pnp_state.store(drive.pnp_state.load());
  return set_state(drive, request, pending);
}

// A cancel when the drive is not in that pending state leaves the state unchanged but still
// succeeds.
NTSTATUS cancel_pending(DriveRecord& drive, Request& request, PnpState pending) {
  if (drive.pnp_state.load() == pending) drive.pnp_state.store(drive.previous_pnp_state.load());
  return complete_with(request, corv::STATUS_SUCCESS);
}

// The drive is put in D0 and that is recorded before it counts as started.
NTSTATUS start(DriveRecord& drive, Request& request) {
  drive.device_power.store(corv::platform::device_power::kD0);
  corv::platform::set_power_state(*drive.self, corv::platform::PowerType::kDevice, corv::platform::device_power::kD0);
  return set_state(drive, request, PnpState::kStarted);
}

// reported_missing is set by the bus's relations and removal handling under the bus lock, so it is
// read under that same lock.
bool reported_missing(DriveRecord& drive, BusContext* bus) {
  if (bus == nullptr) return drive.reported_missing;  // unlinked: no longer changes
  std::lock_guard<std::mutex> guard(bus->lock);
  return drive.reported_missing;
}

NTSTATUS remove(DriveRecord& drive, Request& request) {
  // Holds the drive device alive past free_drive's delete_device until this request completes.
  DriveRef keep = drive_ref(drive);
  BusContext* bus = drive.parent.load();
  // A drive the bus last reported as present only goes back to not started; its record, slot and
  // saved keys stay.
  if (!reported_missing(drive, bus)) {
    // Still on the bus: the device stays for the next start.
    return set_state(drive, request, PnpState::kNotStarted);
  }
  drive.pnp_state.store(PnpState::kDeleted);
  // With a parent, take_drive_out_of_bus_locked checks the slot before deleting keys. Without one
  // there is no slot table to check, so the keys are deleted directly.
  if (bus != nullptr) {
    std::lock_guard<std::mutex> guard(bus->lock);
    take_drive_out_of_bus_locked(*bus, drive);
    drive.parent.store(nullptr);
  } else {
    delete_target_keys(drive);
  }
  // Runs after the bus lock's scope ends, because free_drive must be called with no lock held.
  free_drive(drive);
  return complete_with(request, corv::STATUS_SUCCESS);
}

NTSTATUS query_relations(DriveRecord& drive, Request& request) {
  // Only target-device relations are answered, with the drive itself as the single entry. Other
  // relation types keep the status the request already carries.
  if (request.relation_type != corv::platform::RelationType::kTargetDevice) return complete_as_is(request);
  request.relations.clear();
  request.relations.push_back(drive.self->ref());
  return complete_with(request, corv::STATUS_SUCCESS);
}

// Id types not listed below complete with the status already in the request.
NTSTATUS query_id(DriveRecord& drive, Request& request) {
  switch (request.id_type) {
    case corv::platform::IdType::kDeviceId:
      request.text = drive_device_id();
      break;
    case corv::platform::IdType::kHardwareIds:
      request.text = drive_hardware_ids();
      break;
    case corv::platform::IdType::kCompatibleIds:
      request.text = drive_compatible_ids();
      break;
    case corv::platform::IdType::kInstanceId:
      request.text = drive_instance_id(drive.slot());
      break;
    default:
      return complete_as_is(request);
  }
  return complete_with(request, corv::STATUS_SUCCESS);
}

NTSTATUS query_text(DriveRecord& drive, Request& request) {
  // A lower driver's answer stands.
  if (request.text.has_value()) return complete_as_is(request);
  // The slot in these texts matches the instance id, so each drive's texts differ.
  switch (request.text_type) {
    case corv::platform::DeviceTextType::kDescription:
      request.text = drive_description(drive.slot());
      break;
    case corv::platform::DeviceTextType::kLocationInformation:
      request.text = drive_location(drive.slot());
      break;
    default:
      return complete_as_is(request);
  }
  return complete_with(request, corv::STATUS_SUCCESS);
}

// How the answer of a forwarded query comes back.
enum class NotSupported { kKeepOwnStatus, kBecomesUnsuccessful };

// Sends a copy of the request to the top of the bus's stack and completes the
// drive's request when the copy completes.
NTSTATUS forward_to_bus_stack(DriveRecord& drive, Request& request, NotSupported not_supported) {
  // A drive unlinked from its bus has no stack to ask, so the request completes with its own
  // status.
  BusContext* bus = drive.parent.load();
  if (bus == nullptr) return complete_as_is(request);
  // The copy goes to the top of the bus's stack so that every driver attached above the bus sees
  // it.
  DeviceRef top = corv::platform::attached_top(*bus->self);
  // The copy is owned by its completion callback, which wraps it in a unique_ptr and frees it.
  auto* copy = new Request();
  copy->major_function = request.major_function;
  copy->minor_function = request.minor_function;
  copy->caller = request.caller;
  copy->relation_type = request.relation_type;
  copy->id_type = request.id_type;
  copy->text_type = request.text_type;
  // The pointer is shared, so the bus stack fills in the drive request's own capabilities record.
  copy->capabilities = request.capabilities;
  // Starts as STATUS_NOT_SUPPORTED so the callback can tell when no driver in the bus stack
  // handled the copy.
  copy->io_status.status = corv::STATUS_NOT_SUPPORTED;
  // Marked pending before sending, because the callback may complete the request before
  // call_driver returns.
  request.mark_pending();
  copy->set_on_complete([&request, top, not_supported](Request& answered) {
    std::unique_ptr<Request> owned(&answered);
    // Any handled status is copied over. With kKeepOwnStatus an unhandled copy leaves the drive
    // request's status unchanged, and with kBecomesUnsuccessful it becomes STATUS_UNSUCCESSFUL.
    if (answered.io_status.status != corv::STATUS_NOT_SUPPORTED) {
      request.io_status = answered.io_status;
    } else if (not_supported == NotSupported::kBecomesUnsuccessful) {
      request.io_status.status = corv::STATUS_UNSUCCESSFUL;
    }
    complete_request(request);
  });
  corv::platform::call_driver(*top, *copy);
  // Pending whatever call_driver returns, because the callback completes the drive's request.
  return corv::STATUS_PENDING;
}

}  // namespace

NTSTATUS drive_pnp(DriveRecord& drive, Request& request) {
  switch (request.minor_function) {
    case pnp_minor::kStartDevice:
      return start(drive, request);
    case pnp_minor::kQueryRemoveDevice:
      return enter_pending(drive, request, PnpState::kRemovePending);
    case pnp_minor::kCancelRemoveDevice:
      return cancel_pending(drive, request, PnpState::kRemovePending);
    case pnp_minor::kQueryStopDevice:
      return enter_pending(drive, request, PnpState::kStopPending);
    case pnp_minor::kCancelStopDevice:
      return cancel_pending(drive, request, PnpState::kStopPending);
    case pnp_minor::kStopDevice:
      return set_state(drive, request, PnpState::kStopped);
    case pnp_minor::kRemoveDevice:
      return remove(drive, request);
    // Only the state is recorded; a later remove request decides the drive's end through
    // reported_missing.
    case pnp_minor::kSurpriseRemoval:
      return set_state(drive, request, PnpState::kSurpriseRemovePending);
    case pnp_minor::kQueryDeviceRelations:
      return query_relations(drive, request);
    case pnp_minor::kQueryId:
      return query_id(drive, request);
    case pnp_minor::kQueryDeviceText:
      return query_text(drive, request);
    case pnp_minor::kQueryCapabilities:
    case pnp_minor::kQueryPnpDeviceState:
      // If the bus stack does not handle these queries, the drive's request keeps the status it
      // came with.
      return forward_to_bus_stack(drive, request, NotSupported::kKeepOwnStatus);
    case pnp_minor::kQueryBusInformation:
    case pnp_minor::kDeviceUsageNotification:
    case pnp_minor::kEject:
    case pnp_minor::kReadConfig:
    case pnp_minor::kWriteConfig:
    case pnp_minor::kSetLock:
      // If the bus stack does not handle these, the request fails as unsuccessful rather than
      // keeping its status.
      return forward_to_bus_stack(drive, request, NotSupported::kBecomesUnsuccessful);
    default:
      // Minor codes not listed keep the request's status unchanged.
      return complete_as_is(request);
  }
}

}  // namespace ondrel
